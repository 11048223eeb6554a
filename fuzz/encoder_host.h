// A host that sends everything through the terminal host's encoder into a
// buffer, so a harness can check every byte a terminal would get.
#pragma once

#include <string>

#include "door/terminal_screen.h"
#include "wall/host/host.h"

class EncoderHost : public Host {
 public:
  explicit EncoderHost(bool utf8) : screen(utf8) {}
  void print(const char* text, std::size_t length) override { screen.print(text, length); }
  void putString(const char* text) override { screen.putString(text); }
  void putChar(char c) override { screen.putChar(static_cast<uint8_t>(c)); }
  void setColor(uint8_t attribute) override { screen.setColor(attribute); }
  void gotoXY(int16_t column, int16_t row) override { screen.gotoXY(column, row); }
  void clearEol() override { screen.clearEol(); }
  char waitKey(const char*) override { throw HostCallerGone{}; }
  void input(char*, uint16_t, int) override { throw HostCallerGone{}; }
  void log(int, const char*) override {}
  void pause(int32_t) override {}
  [[noreturn]] void exit() override { throw HostCallerGone{}; }

  std::string& bytes() { return screen.pending(); }
  TerminalScreen screen;
};
