/*
 * Feeds bytes to an 80 x 25 libvterm screen and reports the first cell, row by row, where a screen
 * departs from another grid or from a ScreenImage. Image comparisons go through
 * firstImageDifference to lookDifference, which holds the rules for one cell; two grids are
 * compared directly. Both paths use sameLook, so they treat blanks alike, and an empty string
 * means no difference.
 */
#include "testing/vterm_grid.h"

#include <vterm.h>

#include "term/ansi.h"
#include "term/cp437.h"
#include "testing/pty_screen.h"

namespace {

std::string where(int column, int row) {
  return "column " + std::to_string(column) + ", row " + std::to_string(row) + ": ";
}

// A cell of ch in one attribute looks as one in the other: a blank shows its
// background and nothing else.
bool sameLook(char32_t ch, uint8_t a, uint8_t b) {
  // For a blank, 0x07 matches 0x0C but not 0x17; for a letter, 0x07 and 0x0C already differ.
  return ch == U' ' ? term::backgroundOf(a) == term::backgroundOf(b) : a == b;
}

// Any screen whose cell(column, row) reads a VTermPcCell.
template <class Screen>
std::string firstImageDifference(const Screen& seen, const ScreenImage& wanted, bool utf8,
                                 bool cp437) {
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      std::string d = lookDifference(seen.cell(column, row), wanted.at(column, row), utf8, cp437);
      if (!d.empty()) return where(column, row) + d;
    }
  }
  return "";
}

}  // namespace

VTermGrid::VTermGrid(bool utf8) : utf8_(utf8) {
  vterm_ = vterm_new(25, 80);
  // UTF-8 mode is on for both kinds of line, because write turns single bytes into UTF-8 first.
  vterm_set_utf8(vterm_, 1);
  screen_ = vterm_obtain_screen(vterm_);
  vterm_screen_reset(screen_, 1);
}

VTermGrid::~VTermGrid() {
  // This frees screen_ too, which belongs to vterm_.
  vterm_free(vterm_);
}

void VTermGrid::write(const std::string& bytes) {
  if (utf8_) {
    vterm_input_write(vterm_, bytes.data(), bytes.size());
    return;
  }
  // Each byte one character: the emulator gets its Latin-1 code point.
  std::string text;
  // Byte 0xE9, for example, goes in as C3 A9.
  for (char c : bytes) term::appendUtf8(text, static_cast<uint8_t>(c));
  vterm_input_write(vterm_, text.data(), text.size());
}

VTermGrid::Cell VTermGrid::cell(int column, int row) const {
  return vtermPcCell(screen_, column, row);
}

int VTermGrid::cursorColumn() const {
  return vtermCursorColumn(vterm_);
}

int VTermGrid::cursorRow() const {
  return vtermCursorRow(vterm_);
}

// A bare LF moves down without going back to column 1, hence the added CR: "a\nb" becomes
// "a\r\nb". A CR already there is kept, so CR LF becomes CR CR LF.
std::string withLineFeedsReturning(const std::string& bytes) {
  std::string out;
  for (char c : bytes) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string lookDifference(const VTermGrid::Cell& seen, const ScreenImage::Cell& wanted, bool utf8,
                           bool cp437) {
  // On an 8-bit line byte 0x9B is wanted as '?' when cp437 is false and as U+009B when it is true.
  // With utf8 set, the result is not used.
  bool control =
      wanted.ch < 0x20 || wanted.ch == 0x7F || (!cp437 && wanted.ch >= 0x80 && wanted.ch <= 0x9F);
  char32_t ch = utf8 ? term::cp437ToUnicode(wanted.ch) : (control ? U'?' : char32_t{wanted.ch});
  if (seen.ch != ch) {
    return "shows U+" + std::to_string(seen.ch) + " for U+" + std::to_string(ch);
  }
  if (sameLook(ch, seen.attribute, wanted.attribute)) return "";
  return "colour " + std::to_string(seen.attribute) + " for " + std::to_string(wanted.attribute);
}

std::string firstDifference(const VTermGrid& a, const VTermGrid& b) {
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      VTermGrid::Cell x = a.cell(column, row);
      VTermGrid::Cell y = b.cell(column, row);
      if (x.ch != y.ch || !sameLook(x.ch, x.attribute, y.attribute)) {
        return where(column, row) + "U+" + std::to_string(x.ch) + "/" +
               std::to_string(x.attribute) + " against U+" + std::to_string(y.ch) + "/" +
               std::to_string(y.attribute);
      }
    }
  }
  return "";
}

std::string firstDifference(const VTermGrid& seen, const ScreenImage& wanted, bool utf8,
                            bool cp437) {
  return firstImageDifference(seen, wanted, utf8, cp437);
}

// The template calls cell on PtyScreen, which needs the full class from pty_screen.h; this file's
// own header only declares the name.
std::string firstDifference(const PtyScreen& seen, const ScreenImage& wanted, bool utf8,
                            bool cp437) {
  return firstImageDifference(seen, wanted, utf8, cp437);
}
