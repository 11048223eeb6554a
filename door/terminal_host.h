// The terminal host: the host interface for one caller on a line.
//
// The host speaks ANSI to the caller (raw keys in, cursor addressing and SGR
// colours out), in CP437 or UTF-8 as the terminal wants, ends the visit the
// way leaving does when the caller hangs up, sits idle too long or runs out
// of time, and gives the terminal back as it found it however the visit ends.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "door/caller_watch.h"
#include "door/door.h"
#include "door/line_pacer.h"
#include "door/plain_text.h"
#include "door/screen_host.h"
#include "door/transport.h"
#include "log/log_file.h"
#include "term/keys.h"
#include "term/terminal_guard.h"

namespace door {

class TerminalHost final : public door::ScreenHost {
 public:
  // ansi: the caller's terminal speaks ANSI; without it the caller gets plain
  // text only (plain_text.h).
  TerminalHost(Transport& line, bool utf8, bool cp437, bool ansi, logs::HostLog& log,
               CallerWatch watch, const DoorIdentity& identity);
  ~TerminalHost() override { end(); }
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  // Paces the output at that many bits per second (0: as fast as the line
  // takes it), so that a sysop at the console sees the screens as a caller at
  // that speed does.
  void throttle(int32_t bitsPerSecond) {
    throttleBps_ = bitsPerSecond;
    pacer_ = LinePacer(bitsPerSecond);
  }
  // Where the sysop hears of a visit that could not start: standard error,
  // each line after prefix, unless that is the caller's screen too.
  void reportTo(std::string prefix, bool stderrIsCallers) {
    stderrPrefix_ = std::move(prefix);
    stderrIsCallers_ = stderrIsCallers;
  }
  // A local session: the terminal is left on a fresh line, for the shell's
  // prompt.
  void endOnFreshLine() { freshLineAtEnd_ = true; }

  // Takes the terminal: raw keys without echo, and the hooks that give it back
  // on every way out. The hang-up signals end the visit as the caller's going
  // does (SIGHUP and SIGTERM; in a door visit SIGINT and SIGQUIT too).
  void begin(std::vector<int> hangups);
  // Writes what is left, leaves the screen in its default colour with the
  // cursor shown and gives the terminal back. Runs once; later calls do nothing.
  void end();

  void print(const char* text, std::size_t length) override;
  void putString(const char* text) override;
  void putChar(char c) override;
  void gotoXY(int16_t column, int16_t row) override;
  void clearEol() override;
  char waitKey(const char* keys) override;
  void input(char* buffer, uint16_t limit, int mode) override;
  void log(int level, const char* line) override;
  void pause(int32_t milliseconds) override;
  bool callerGone() override;
  // hostExit: the module could not start, or turned the caller away. Tells
  // the log and the sysop, gives the terminal back and returns the door's
  // exit status (README lists them), which runDoor returns.
  int exit() override;

 private:
  std::string& pending() { return plain_ ? plain_->pending() : screen().pending(); }
  // What the caller sees on the line the cursor is on, as text: the module's
  // last words before a hostExit.
  void noteShown(const char* text, std::size_t length);
  // Waits so long on the line, unless the caller goes first (a hang-up
  // signal, the line closed); false then.
  bool waitOnLine(std::chrono::milliseconds wait);
  void flush();
  // Writes to the line, paced when throttled; false once the caller is gone.
  bool send(const std::string& bytes);
  term::Key nextKey();
  // The caller is gone: logged once; every wait from now on throws
  // HostCallerGone, pauses return at once and output is dropped.
  void loseCaller(const std::string& why);
  // A one-line notice on the bottom row, which a door's screens leave free;
  // the cursor and the colour go back to where the module had them.
  void showNotice(const std::string& text);

  Transport& line_;
  std::optional<PlainText> plain_;  // a caller without ANSI
  term::KeyDecoder decoder_;
  logs::HostLog& log_;
  CallerWatch watch_;
  const DoorIdentity& identity_;
  bool begun_ = false;
  bool gone_ = false;
  int32_t throttleBps_ = 0;
  LinePacer pacer_{0};
  std::string typed_;  // what the caller typed and the decoder has not had yet
  std::size_t typedNext_ = 0;
  std::optional<term::TerminalGuard> guard_;
  std::string shown_;    // the text of the cursor's line, for a hostExit
  std::string lastLog_;  // the module's last log line
  std::string stderrPrefix_ = "door: ";
  bool stderrIsCallers_ = false;
  bool freshLineAtEnd_ = false;
};

}  // namespace door
