// A host that draws on the screen encoder: the host interface's output calls
// carried to a TerminalScreen, once for every host that sends ANSI. The
// terminal host is one; a harness that checks every byte a terminal would get
// is another. The caller's side of the interface (keys, lines, the log,
// pauses, the end) stays each host's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "door/terminal_screen.h"
#include "host/host.h"

namespace door {

class ScreenHost : public host::Host {
 public:
  // As TerminalScreen takes them.
  explicit ScreenHost(bool utf8, bool cp437 = true) : screen_(utf8, cp437) {}

  void print(const char* text, std::size_t length) override { screen_.print(text, length); }
  void putString(const char* text) override { screen_.putString(text); }
  void putChar(char c) override { screen_.putChar(static_cast<uint8_t>(c)); }
  void setColor(uint8_t attribute) override { screen_.setColor(attribute); }
  void gotoXY(int16_t column, int16_t row) override { screen_.gotoXY(column, row); }
  void clearEol() override { screen_.clearEol(); }

  TerminalScreen& screen() { return screen_; }
  // The bytes for the terminal so far, taken out (TerminalScreen::pending()).
  std::string take() {
    std::string bytes;
    bytes.swap(screen_.pending());
    return bytes;
  }

 private:
  TerminalScreen screen_;
};

}  // namespace door
