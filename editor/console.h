// The text console the editor talks to the operator through.
//
// The dialogue is written against this interface only: texts and characters
// at the cursor in a current colour attribute, single keys without echo, one
// line of ordinary line input, and the error stream. The program runs it on
// its standard streams (StdioConsole); tests can stand in a recording one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "term/keys.h"

namespace editor {

class Console {
 public:
  virtual ~Console() = default;

  // Makes a PC text-mode colour attribute current for what is written next.
  virtual void setColor(uint8_t attribute) = 0;
  // Writes CP437 text at the cursor in the current colour. "\r" returns to
  // column 1, "\n" moves one row down without returning, "\b" one column left.
  virtual void write(std::string_view text) = 0;
  // Writes one character as the glyph the PC shows for its byte, control
  // bytes included (an echoed Ctrl-L is a sign, not a form feed).
  virtual void putChar(uint8_t ch) = 0;

  // One key, read without echo. Nothing once the input has ended.
  virtual std::optional<term::Key> readKey() = 0;
  // One line of ordinary line input, echoed and edited by the system, without
  // its line feed; at most `limit` bytes are kept and the rest of the line is
  // read and dropped. Nothing when the input ended before its first byte.
  virtual std::optional<std::string> readLine(std::size_t limit) = 0;

  // Writes to the standard error stream, after everything written to the
  // console so far, so the two interleave on the screen as they happened.
  virtual void writeError(std::string_view text) = 0;

  // printf-style wrappers of write() and writeError().
  void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void printError(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

}  // namespace editor
