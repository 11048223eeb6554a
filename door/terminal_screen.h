// What the terminal host sends for each output call: the fewest bytes that
// bring an ANSI terminal's screen to what the module drew.
//
// A caller on a 2400 bps line gets about 240 bytes a second, and the wall's
// templates change colour on nearly every character, so the encoder keeps a
// copy of what the terminal shows and sends only what changes it:
// - The cells: every cell the terminal shows, once it is known (after a clear,
//   or once written). A cell that already shows what the module writes is not
//   sent again; a space shows only its background, so its colour and blink
//   are no matter. A clear always goes out whole, so that a redraw repairs a
//   screen garbled by line noise.
// - The colour: the SGR state the terminal writes with. A colour is sent only
//   when a cell whose look depends on it is written, as the shortest sequence
//   of the ANSI.SYS set from what the terminal shows (term/ansi.h); a space
//   or a clear to the end of the row needs only the background.
// - The cursor: where the terminal's cursor really stands. The module's
//   cursor moves freely; the terminal's follows only when a cell is written or
//   the output is handed to the terminal (pending()), by the cheapest way
//   there: none, a plain move (CR, LF, BS, CUU/CUD/CUF/CUB, CUP), or writing
//   again cells that already show right in the current colour. An LF goes
//   out only where the column after it does not matter (on column 1, or with
//   a CR after it): a BBS that bridges the door's output may turn every LF
//   into CR LF, and a terminal reached directly does not. Text past
//   column 80 goes on at the next row by an explicit move, after writing
//   column 80 only a CUP counts (a terminal stands behind it or has wrapped,
//   which one is not known), and the last cell of row 25 is never written, so
//   the screen never scrolls.
// It writes into a buffer that the host flushes to the terminal; it never reads.
//
// No byte of a text reaches the terminal as a control character: on a UTF-8
// terminal every byte goes out as the character the PC showed for it, control
// bytes as their glyphs; on a CP437 terminal bytes pass unchanged and control
// bytes become '?'.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/host_kit.h"

namespace door {

// The terminal as a visit leaves it: default colours, the cursor shown.
inline constexpr char kCleanTerminal[] = "\x1b[0m\x1b[?25h";

class TerminalScreen {
 public:
  // utf8: the terminal takes UTF-8. Otherwise it takes bytes, and cp437 says
  // whether it is known to show CP437 (a BBS caller's terminal) or is of some
  // other 8-bit set, which gets no byte that it could take for a C1 control.
  explicit TerminalScreen(bool utf8, bool cp437 = true) : utf8_(utf8), cp437_(cp437) {}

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
  // Leaves the terminal in its default colour with the cursor shown
  // (kCleanTerminal).
  void finish();

  // The bytes not yet written to the terminal, ending with the terminal's
  // cursor brought to where the module's stands; the host empties it.
  std::string& pending();

  int column() const { return cursor_.column; }  // 81: past the end of the row
  int row() const { return cursor_.row; }
  uint8_t color() const { return color_; }

 private:
  // One cell as the terminal shows it: its byte and the attribute it was
  // written in. Unknown until a clear or a write.
  struct Cell {
    uint8_t ch = ' ';
    uint8_t attribute = 0x07;
    bool known = false;
  };
  // A way to bring the terminal's cursor to a cell: its length in bytes, how
  // it begins (lead) and, when it writes cells again, from which column.
  struct Route {
    int length;
    int lead;
    int from;
  };

  Cell& cellAt(int column, int row) { return cells_[row - 1][column - 1]; }
  const Cell& cellAt(int column, int row) const { return cells_[row - 1][column - 1]; }
  bool shows(int column, int row, uint8_t ch, uint8_t attribute) const;
  int textLength(uint8_t ch) const;
  void appendText(uint8_t ch);

  // Appends to sgr what makes the terminal write in the current colour, or for
  // a blank (a space, a cleared cell) in its background; returns the attribute
  // the terminal then writes with.
  uint8_t colourSgr(std::string& sgr, bool blank) const;
  // Writes ch at the module's cursor in the current colour.
  void writeCell(uint8_t ch);
  // The cheapest route to column, row when cells written again on the way
  // show in `attribute`; and taking it, in the colour the terminal shows now.
  Route route(int column, int row, int attribute) const;
  int rewriteLength(int from, int to, int row, int attribute) const;
  void travel(const Route& way, int column, int row);
  // Brings the terminal's cursor to the module's and its colour to next (sgr
  // the sequence that does it), in whichever order costs less.
  void moveThenColour(const std::string& sgr, uint8_t next);
  // The terminal's cursor to the module's.
  void settleCursor();

  bool utf8_;
  bool cp437_;
  std::string out_;
  Cell cells_[templates::kScreenRows][templates::kScreenColumns];
  // The module's cursor.
  templates::ScreenCursor cursor_;
  // False until the module first places the cursor or clears: until then text
  // goes wherever the terminal's cursor stands.
  bool placed_ = false;
  // The terminal's cursor, when known. After column 80 is written it is not:
  // wrapRow_ then tells the row behind whose end it stands.
  bool cursorKnown_ = false;
  int cursorColumn_ = 1;
  int cursorRow_ = 1;
  int wrapRow_ = 0;
  int shown_ = -1;  // the attribute the terminal writes with; -1 unknown
  uint8_t color_ = 0x07;
};

}  // namespace door
