// Encoders: what turns a host's output calls into the bytes a terminal gets.
// The terminal host's own (TerminalScreen, drawn on by a ScreenHost), and a
// naive one to measure it against and to prove it by: a full SGR for every
// colour set, a CUP for every cursor placement, every cell written.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/host.h"

class Encoder {
 public:
  virtual ~Encoder() = default;
  // Takes the host's output calls, as a host does. A replay makes no other call.
  virtual host::Host& host() = 0;
  // hostInput's echo of an accepted character; false when the cell was
  // dropped (row 25, column 80 and on).
  virtual bool echo(uint8_t ch) = 0;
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
