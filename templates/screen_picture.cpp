/*
 * Turns printed text into stored cells: print feeds walkPrintText, which hands characters to put
 * and reads the cursor's column back.
 */
#include "templates/screen_picture.h"

namespace templates {

void ScreenPicture::print(std::string_view text) {
  walkPrintText(
      text.data(), text.size(), [this](uint8_t attribute) { color_ = attribute; },
      [this](uint8_t ch) { put(ch); }, [this] { return cursor_.column; });
}

void ScreenPicture::put(uint8_t ch) {
  // May wrap the cursor, so it must run before the indexing below.
  if (cursor_.placeCell() == ScreenCursor::Placement::kDropped) return;
  Cell& cell = cells_[cursor_.row - 1][cursor_.column - 1];
  cell.character = ch;
  cell.attribute = color_;
  cell.drawn = true;
  cursor_.advance();
}

void ScreenPicture::clearToEnd() {
  // At column 81 the row is full and nothing is left to blank.
  if (cursor_.column > kScreenColumns) return;
  for (int c = cursor_.column; c <= kScreenColumns; ++c)
    cells_[cursor_.row - 1][c - 1] = Cell{' ', color_, false, true, color_};
}

}  // namespace templates
