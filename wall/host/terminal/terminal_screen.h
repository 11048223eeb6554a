// What the terminal host sends for each output call: the bytes that bring an
// ANSI terminal's screen to what the module drew.
//
// The screen keeps what the terminal shows as far as the output depends on it:
// the cursor (so a move to where it stands costs nothing, text past column 80
// goes on at the next row by an explicit move, and the last cell of row 25 is
// never written, so the screen never scrolls), and the colour attribute last
// sent (so SGR goes out only when a cell or a clear needs another colour). It writes
// into a buffer that the host flushes to the terminal; it never reads.
//
// No byte of a text reaches the terminal as a control character: on a UTF-8
// terminal every byte goes out as the character the PC showed for it, control
// bytes as their glyphs; on a CP437 terminal bytes pass unchanged and control
// bytes become '?'.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class TerminalScreen {
 public:
  explicit TerminalScreen(bool utf8) : utf8_(utf8) {}

  // hostPrintf output: colour codes switch the colour, tabs expand, every
  // other byte is a cell.
  void print(const char* text, std::size_t length);
  // "\f" clears the screen; every other byte is a cell.
  void putString(const char* text);
  // One cell. False when it was dropped: on row 25 nothing is written into
  // column 80 or beyond.
  bool putChar(uint8_t ch);
  void setColor(uint8_t attribute) { color_ = attribute; }
  void gotoXY(int column, int row);
  // Clears the row from the cursor on, in the current colour's background.
  void clearEol();
  // Clears to black and homes the cursor; the current colour stays.
  void clearScreen();
  // Takes back the cell left of the cursor (hostInput's Backspace): the cell
  // becomes a blank in the current colour and the cursor stands on it.
  void eraseBack();
  // Leaves the terminal in its default colour with the cursor shown.
  void finish();

  // The bytes not yet written to the terminal; the host empties it.
  std::string& pending() { return out_; }

  int column() const { return column_; }  // 81: past the end of the row
  int row() const { return row_; }
  uint8_t color() const { return color_; }

 private:
  void syncColor();

  bool utf8_;
  std::string out_;
  int column_ = 1;
  int row_ = 1;
  bool placed_ = false;  // the terminal's cursor is known to stand at column_, row_
  int shown_ = -1;       // the attribute the terminal writes with; -1 unknown
  uint8_t color_ = 0x07;
};
