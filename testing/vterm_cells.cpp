/*
 * Turns libvterm's cells into UTF-8 rows and PC attributes, and its 0-based positions into 1-based
 * ones. The text search and the trimmed rows both build on vtermRowCells, so they agree on blanks
 * and wide characters.
 */
#include "testing/vterm_cells.h"

#include <vterm.h>

#include "term/ansi.h"
#include "term/cp437.h"

std::string vtermRowCells(const VTermScreen* screen, int row, int columns) {
  std::string out;
  for (int column = 0; column < columns; ++column) {
    VTermScreenCell c;
    vterm_screen_get_cell(screen, VTermPos{row - 1, column}, &c);
    if (c.chars[0] == static_cast<uint32_t>(-1)) continue;  // right half of a wide character
    if (c.chars[0] == 0) {
      out += ' ';
      continue;
    }
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0; ++i) {
      term::appendUtf8(out, c.chars[i]);
    }
  }
  return out;
}

std::string vtermRowText(const VTermScreen* screen, int row, int columns) {
  std::string out = vtermRowCells(screen, row, columns);
  // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row is
  // erased.
  out.erase(out.find_last_not_of(' ') + 1);
  return out;
}

bool vtermShowsText(const VTermScreen* screen, int rows, int columns, std::string_view utf8Text) {
  for (int row = 1; row <= rows; ++row) {
    if (vtermRowCells(screen, row, columns).find(utf8Text) != std::string::npos) return true;
  }
  return false;
}

VTermPcCell vtermPcCell(const VTermScreen* screen, int column, int row) {
  VTermScreenCell c;
  vterm_screen_get_cell(screen, VTermPos{row - 1, column - 1}, &c);
  // Indexes 8-15 add 8 to the table entry of their lower half: index 9 takes entry 1, which is 4,
  // and gives 12.
  auto pcColour = [](const VTermColor& colour, bool isDefault, int fallback) {
    if (isDefault || !VTERM_COLOR_IS_INDEXED(&colour) || colour.indexed.idx > 15) return fallback;
    int index = colour.indexed.idx;
    return term::kAnsiToPc[index & 7] + (index >= 8 ? 8 : 0);
  };
  int fg = pcColour(c.fg, VTERM_COLOR_IS_DEFAULT_FG(&c.fg), 7);
  if (c.attrs.bold && fg < 8) fg += 8;
  // The mask drops the bright half, since bit 7 of the attribute is blink: index 9 as a background
  // gives 12 & 7 = 4.
  int bg = pcColour(c.bg, VTERM_COLOR_IS_DEFAULT_BG(&c.bg), 0) & 7;
  auto attribute = static_cast<uint8_t>(fg | (bg << 4) | (c.attrs.blink ? 0x80 : 0));
  char32_t ch = c.chars[0] == 0 ? U' ' : static_cast<char32_t>(c.chars[0]);
  return VTermPcCell{ch, attribute};
}

int vtermCursorColumn(VTerm* vterm) {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vterm), &pos);
  return pos.col + 1;
}

int vtermCursorRow(VTerm* vterm) {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vterm), &pos);
  return pos.row + 1;
}
