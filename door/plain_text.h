// What a caller without ANSI gets: plain text only.
//
// A terminal without ANSI would show every escape sequence as litter, so no
// ESC byte ever goes to it: colours and clears are dropped, a move to another
// row is a line end, text is written as it comes. The caller's screen then
// reads as a teletype's paper would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace door {

class PlainText {
 public:
  // utf8: the terminal takes UTF-8; cp437: else it is known to show CP437.
  PlainText(bool utf8, bool cp437) : utf8_(utf8), cp437_(cp437) {}

  // hostPrintf output: colour codes dropped, tabs as spaces to the next stop.
  void print(const char* text, std::size_t length);
  // "\f" starts a fresh line; every other byte is a character.
  void putString(const char* text);
  void putChar(uint8_t ch);
  // Another row begins a fresh line; a column alone changes nothing.
  void gotoRow(int row);
  // The character left of the cursor taken back.
  void eraseBack();
  // Ends the text on a fresh line.
  void finish() { freshLine(); }

  // The bytes not yet written to the terminal; the host empties it.
  std::string& pending() { return out_; }

 private:
  void freshLine();

  bool utf8_;
  bool cp437_;
  std::string out_;
  int column_ = 1;
  int row_ = 0;  // the row the module last placed the cursor on; 0 none yet
};

}  // namespace door
