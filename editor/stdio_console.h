// The console on the program's standard streams.
//
// Output is gathered and written to standard output before every read, so a
// prompt is on the screen when its key is awaited. Colours go out as ANSI SGR;
// CP437 bytes go out as UTF-8 when the locale says the terminal speaks it,
// unchanged otherwise, except that a character put on its own (putChar) that
// such a terminal would take as a control (0x00-0x1F, 0x7F-0x9F) goes out as
// '?'. Standard output that is not a terminal is treated the same way: under
// LC_ALL=C the bytes pass as they are, and the colour sequences are written
// all the same, since the colour of the echo is part of what the program says.
//
// When standard input is a terminal, keys are read with the terminal in raw
// mode (no echo, no line editing, no output processing, so "\n" only moves
// down); the colour line is read in the terminal's own mode, the one it had
// at start. The terminal gets that mode back on every way out: when the
// console is destroyed, and on a fatal signal before the process dies.
// Interrupt and suspend keys keep working. SIGXFSZ is ignored, at a terminal
// or not, so that a write past the file-size limit fails (EFBIG) like any
// other instead of ending the program.
//
// When standard input is not a terminal, keys and lines come from it in the
// order they stand there, one byte a key (or one escape sequence), so the
// whole dialogue can be scripted.
//
// A session at a terminal ends on a fresh line: the dialogue's last text (an
// answer, a sample, an error message) has no line end, and the shell's
// prompt would otherwise stand behind it. The console follows where its
// texts leave the cursor on whichever of standard output and standard error
// is a terminal, and at the end returns the carriage and starts a new row as
// far as needed. Output that is not a terminal gets exactly the dialogue's
// bytes.
#pragma once

#include <cstddef>
#include <string>

#include "editor/console.h"
#include "term/keys.h"

namespace editor {

class StdioConsole : public Console {
 public:
  explicit StdioConsole(bool utf8);
  ~StdioConsole() override;
  StdioConsole(const StdioConsole&) = delete;
  StdioConsole& operator=(const StdioConsole&) = delete;

  void setColor(uint8_t attribute) override;
  void write(std::string_view text) override;
  void putChar(uint8_t ch) override;
  std::optional<term::Key> readKey() override;
  std::optional<std::string> readLine(std::size_t limit) override;
  void writeError(std::string_view text) override;

 private:
  enum class Got { kByte, kQuiet, kEnd };
  // The next input byte; waits at most quietMs for it when quietMs >= 0.
  Got nextByte(uint8_t& byte, int quietMs);
  void flush();
  // Follows where text written to a terminal leaves the cursor.
  void follow(std::string_view text);
  void followGlyph();

  bool utf8_;
  bool terminal_;
  // The colour the screen shows. What it showed at start is not known; it is
  // taken as light grey, so nothing is sent until another colour is set.
  uint8_t attribute_ = 0x07;
  bool outTerminal_;
  bool errTerminal_;
  // The cursor is at column 1; it is on a row nothing has been written on.
  // The session starts where the shell left it: on a fresh line.
  bool atColumn1_ = true;
  bool rowEmpty_ = true;
  std::string out_;
  term::KeyDecoder decoder_;
  unsigned char in_[4096];
  std::size_t inStart_ = 0;
  std::size_t inEnd_ = 0;
};

}  // namespace editor
