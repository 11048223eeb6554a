// A libvterm screen read as a PC text screen: a row as text, a cell's
// character and its look as a PC attribute, and where the cursor stands.
// Shared by the pty harness (PtyScreen), the telnet client (TelnetPeer) and
// the replays' grid fed with bytes (vterm_grid.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

// One cell: its character and its look as a PC attribute (foreground 0-15,
// background 0-7 in bits 4-6, blink in bit 7). ANSI colour i is PC colour
// kAnsiToPc[i]; bold on colours 0-7 and the colours 8-15 are the bright half;
// the terminal's default colours, and colours outside those 16, count as
// foreground 7 and background 0. An empty cell is a blank.
struct VTermPcCell {
  char32_t ch;
  uint8_t attribute;
};

// Row 1..rows of a screen `columns` wide as UTF-8, every cell of it: an
// empty cell is a blank, the right half of a wide character adds nothing.
std::string vtermRowCells(const VTermScreen* screen, int row, int columns);
// The same with its trailing blanks trimmed.
std::string vtermRowText(const VTermScreen* screen, int row, int columns);
// Whether the text shows on one row, anywhere on the screen. Against the rows
// untrimmed: blanks at its end count, so a prompt "Name: " is found once its
// blank is written.
bool vtermShowsText(const VTermScreen* screen, int rows, int columns, std::string_view utf8Text);

// All 1-based.
VTermPcCell vtermPcCell(const VTermScreen* screen, int column, int row);
int vtermCursorColumn(VTerm* vterm);
int vtermCursorRow(VTerm* vterm);
