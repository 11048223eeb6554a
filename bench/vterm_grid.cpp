/*
 * Plays terminal output through libvterm at 80 x 25 and reads the screen back as characters with
 * PC attribute bytes, to hold it against another grid or a wanted image. Output piles up in the
 * grid's one emulator, so a cell or cursor reading tells the state after everything written so
 * far. The comparisons go in reading order and stop at the first mismatch; an empty string means
 * equal.
 */
#include "bench/vterm_grid.h"

#include <vterm.h>

#include "term/ansi.h"
#include "term/cp437.h"

namespace {

std::string where(int column, int row) {
  return "column " + std::to_string(column) + ", row " + std::to_string(row) + ": ";
}

}  // namespace

VTermGrid::VTermGrid(bool utf8) : utf8_(utf8) {
  vterm_ = vterm_new(25, 80);
  // On even when utf8_ is false, because write then recodes each byte to UTF-8 before the emulator
  // sees it.
  vterm_set_utf8(vterm_, 1);
  screen_ = vterm_obtain_screen(vterm_);
  vterm_screen_reset(screen_, 1);
}

VTermGrid::~VTermGrid() {
  vterm_free(vterm_);
}

void VTermGrid::write(const std::string& bytes) {
  if (utf8_) {
    vterm_input_write(vterm_, bytes.data(), bytes.size());
    return;
  }
  // Each byte one character: the emulator gets its Latin-1 code point.
  std::string text;
  for (char c : bytes) term::appendUtf8(text, static_cast<uint8_t>(c));
  vterm_input_write(vterm_, text.data(), text.size());
}

VTermGrid::Cell VTermGrid::cell(int column, int row) const {
  VTermScreenCell c;
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &c);
  // Default, RGB and above-15 palette colours give the fallback. For the rest the low three bits
  // go from ANSI to PC order and 8 marks a bright one: index 9 becomes kAnsiToPc[1] + 8.
  auto pcColour = [](const VTermColor& colour, bool isDefault, int fallback) {
    if (isDefault || !VTERM_COLOR_IS_INDEXED(&colour) || colour.indexed.idx > 15) return fallback;
    int index = colour.indexed.idx;
    return term::kAnsiToPc[index & 7] + (index >= 8 ? 8 : 0);
  };
  int fg = pcColour(c.fg, VTERM_COLOR_IS_DEFAULT_FG(&c.fg), 7);
  // The test keeps an already bright colour from gaining 8 twice and spilling into the background
  // bits.
  if (c.attrs.bold && fg < 8) fg += 8;
  int bg = pcColour(c.bg, VTERM_COLOR_IS_DEFAULT_BG(&c.bg), 0) & 7;
  // Bit 7 is blink, hence the background cut to three bits above: foreground 12 on background 2,
  // blinking, gives 12 + 32 + 128 = 172.
  auto attribute = static_cast<uint8_t>(fg | (bg << 4) | (c.attrs.blink ? 0x80 : 0));
  // An empty cell holds 0 and looks like a space.
  char32_t ch = c.chars[0] == 0 ? U' ' : static_cast<char32_t>(c.chars[0]);
  return Cell{ch, attribute};
}

int VTermGrid::cursorColumn() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return pos.col + 1;
}

int VTermGrid::cursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return pos.row + 1;
}

std::string lookDifference(const VTermGrid::Cell& seen, const ScreenImage::Cell& wanted,
                           bool utf8) {
  char32_t ch = utf8 ? term::cp437ToUnicode(wanted.ch)
                     : (wanted.ch < 0x20 || wanted.ch == 0x7F ? U'?' : char32_t{wanted.ch});
  if (seen.ch != ch) {
    return "shows U+" + std::to_string(seen.ch) + " for U+" + std::to_string(ch);
  }
  // A space shows no foreground, so only its background has to agree.
  bool same = ch == U' '
                  ? term::backgroundOf(seen.attribute) == term::backgroundOf(wanted.attribute)
                  : seen.attribute == wanted.attribute;
  if (same) return "";
  return "colour " + std::to_string(seen.attribute) + " for " + std::to_string(wanted.attribute);
}

std::string firstDifference(const VTermGrid& a, const VTermGrid& b) {
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      VTermGrid::Cell x = a.cell(column, row);
      VTermGrid::Cell y = b.cell(column, row);
      bool same = x.ch == y.ch &&
                  (x.ch == U' ' ? term::backgroundOf(x.attribute) == term::backgroundOf(y.attribute)
                                : x.attribute == y.attribute);
      if (!same) {
        return where(column, row) + "U+" + std::to_string(x.ch) + "/" +
               std::to_string(x.attribute) + " against U+" + std::to_string(y.ch) + "/" +
               std::to_string(y.attribute);
      }
    }
  }
  return "";
}

std::string firstDifference(const VTermGrid& seen, const ScreenImage& wanted, bool utf8) {
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      std::string d = lookDifference(seen.cell(column, row), wanted.at(column, row), utf8);
      if (!d.empty()) return where(column, row) + d;
    }
  }
  return "";
}
