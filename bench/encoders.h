// Encoders: what turns a host's output calls into the bytes a terminal gets.
// The terminal host's own (TerminalScreen), and a naive one to measure it
// against and to prove it by: a full SGR for every colour set, a CUP for every
// cursor placement, every cell written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class Encoder {
 public:
  virtual ~Encoder() = default;
  virtual void print(const char* text, std::size_t length) = 0;
  virtual void putString(const char* text) = 0;
  // False when the cell was dropped (row 25, column 80 and on).
  virtual bool putChar(uint8_t ch) = 0;
  virtual void setColor(uint8_t attribute) = 0;
  virtual void gotoXY(int column, int row) = 0;
  virtual void clearEol() = 0;
  // hostInput's Backspace.
  virtual void eraseBack() = 0;
  // The bytes the host would hand the terminal now; taken out.
  virtual std::string take() = 0;
};

// utf8: the terminal takes UTF-8. Otherwise it takes bytes, and cp437 says
// whether it is known to show CP437 (it gets bytes 0x80-0x9F as they are) or
// is of some other 8-bit set (they go out as '?'), as TerminalScreen has it.
std::unique_ptr<Encoder> terminalEncoder(bool utf8, bool cp437 = true);
std::unique_ptr<Encoder> naiveEncoder(bool utf8, bool cp437 = true);
