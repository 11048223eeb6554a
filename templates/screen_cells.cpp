/*
 * Keeps the cursor on the screen and decides where the next cell goes.
 */
#include "templates/screen_cells.h"

namespace templates {

void ScreenCursor::place(int toColumn, int toRow) {
  column = toColumn < 1 ? 1 : (toColumn > kScreenColumns ? kScreenColumns : toColumn);
  row = toRow < 1 ? 1 : (toRow > kScreenRows ? kScreenRows : toRow);
}

ScreenCursor::Placement ScreenCursor::placeCell() {
  Placement placement = Placement::kHere;
  if (column > kScreenColumns) {
    if (row == kScreenRows) return Placement::kDropped;
    column = 1;
    ++row;
    placement = Placement::kNextRow;
  }
  // The cursor stays at column 80; walkPrintText sees the unmoved column and ends a tab there.
  if (row == kScreenRows && column == kScreenColumns) return Placement::kDropped;
  return placement;
}

}  // namespace templates
