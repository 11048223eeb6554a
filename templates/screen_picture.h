// A picture of the 80 x 25 screen, painted before anything shows it: the
// character and colour of every cell a painter drew, where the cursor stands
// and the colour it draws in. Text falls into it by the hosts' own rule
// (screen_cells.h), so a screen painted here once serves both the door, which
// presents it through the host, and the files made of the wall, which render
// its cells. A picture begins with the cursor home, in light grey.
#pragma once

#include <cstdint>
#include <string_view>

#include "templates/color_template.h"
#include "templates/screen_cells.h"
#include "templates/template_paint.h"

namespace templates {

class ScreenPicture {
 public:
  struct Cell {
    uint8_t character = ' ';
    uint8_t attribute = 0x07;
    // Painted since the picture began.
    bool drawn = false;
    // Blanked by clearToEnd since, in clearedIn's background (and drawn
    // again after, when drawn). A cell neither drawn nor cleared is as the
    // screen held it before the picture.
    bool cleared = false;
    uint8_t clearedIn = 0x07;
  };

  // hostGotoXY.
  void moveTo(int column, int row) { cursor_.place(column, row); }
  // hostSetColor.
  void setColor(uint8_t attribute) { color_ = attribute; }
  // hostPrintf output: colour codes switch the colour, tabs expand.
  void print(std::string_view text);
  // hostPutChar: one cell in the current colour, no colour-code meaning.
  void put(uint8_t ch);
  // hostClearEol: the row from the cursor on becomes blank in the current
  // colour's background; the cursor stays.
  void clearToEnd();

  const Cell& at(int column, int row) const { return cells_[row - 1][column - 1]; }
  int column() const { return cursor_.column; }  // 81: past the end of the row
  int row() const { return cursor_.row; }
  uint8_t color() const { return color_; }

 private:
  Cell cells_[kScreenRows][kScreenColumns];
  ScreenCursor cursor_;
  uint8_t color_ = 0x07;
};

// Paints text at the cursor of pen with tmpl, the way every line of the wall
// is painted: one colour prints the text as it is (colour codes and tabs
// included); several go word by word, a word's characters taking the
// template's colours and a separator showing in the colour current at it.
// Leaves the colour as the painting left it. Pen is a ScreenPicture or
// anything with its setColor, print and put.
template <class Pen>
void paintTemplateAt(Pen& pen, const ColorTemplate& tmpl, std::string_view text) {
  if (paintedColours(tmpl) == 1) {
    pen.setColor(tmpl.colors[0]);
    pen.print(text);
    return;
  }
  for (const PaintedCell& cell : paintWords(text, tmpl, 0)) {
    if (cell.painted) pen.setColor(cell.attribute);
    pen.put(cell.character);
  }
}

}  // namespace templates
