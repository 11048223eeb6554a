// A program run inside a pseudo-terminal, its screen kept by libvterm.
//
// End-to-end tests start a deliverable the way a caller or an operator meets
// it: at an 80 x 25 xterm-like terminal. The screen is read back as text and as
// PC text-mode colour attributes, so a test can say what the person at the
// terminal sees rather than which bytes went out.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "testing/vterm_cells.h"

class PtyScreen {
 public:
  struct Options {
    std::string cwd;               // the child's working directory; empty: this one
    std::vector<std::string> env;  // "NAME=VALUE" set in the child, over the inherited ones
    int columns = 80, rows = 25;
    bool utf8 = true;  // LANG/LC_ALL=C.UTF-8 and a UTF-8 screen; else LC_ALL=C, bytes as Latin-1
  };

  // Starts argv[0] (searched on PATH) on the slave side of a new pseudo-terminal.
  PtyScreen(const std::vector<std::string>& argv, const Options& options);
  // Kills (SIGKILL) and reaps the child if it still runs.
  ~PtyScreen();
  PtyScreen(const PtyScreen&) = delete;
  PtyScreen& operator=(const PtyScreen&) = delete;

  // Bytes as typed keys.
  void send(std::string_view bytes);
  // Hangs up the line: the terminal's side of the pseudo-terminal is closed,
  // as when a caller's connection drops. Nothing more is read or sent.
  void hangUp();
  // Takes in output until done() holds or the time is up; done() is asked
  // after every batch. False on timeout.
  bool waitFor(const std::function<bool()>& done, int timeoutMs = 5000);
  // Waits until the text shows on one row, anywhere on the screen (blanks at
  // its end count: a prompt "Name: " is found once its blank is written).
  bool waitForText(std::string_view utf8Text, int timeoutMs = 5000);

  // Row 1..rows as UTF-8, trailing blanks trimmed.
  std::string rowText(int row) const;
  // All rows joined with '\n'.
  std::string screenText() const;

  // One cell: its character and its look as a PC attribute (foreground 0-15,
  // background 0-7 in bits 4-6, blink in bit 7). ANSI colour i is PC colour
  // kAnsiToPc[i]; bold on colours 0-7 and the colours 8-15 are the bright half;
  // the terminal's default colours count as 7 on 0 (testing/vterm_cells.h).
  using Cell = VTermPcCell;
  Cell cell(int column, int row) const;  // 1-based
  int cursorColumn() const;              // 1-based
  int cursorRow() const;

  // Waits for the child to end, taking in its output meanwhile. Its exit
  // status (128 + signal number when a signal ended it), or -1 on timeout.
  int waitExit(int timeoutMs = 5000);
  pid_t pid() const { return pid_; }
  // Every byte the child wrote to the terminal.
  const std::string& rawOutput() const { return raw_; }

 private:
  bool pump(int timeoutMs);  // false when nothing came in the time
  void drain();

  pid_t pid_ = -1;
  int master_ = -1;
  bool reaped_ = false;
  int status_ = -1;
  bool hungUp_ = false;
  int columns_;
  int rows_;
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  std::string raw_;
};
