#include "exports/wall_picture.h"

#include <algorithm>

namespace {

// A row of the screen's picture as the files show it, cut before column 80.
// A cell the screen never drew is a blank in the default colour.
PictureRow rowOf(const ScreenPicture& picture, int row) {
  PictureRow cells;
  cells.reserve(kPictureWidth);
  for (int column = 1; column <= kPictureWidth; ++column) {
    const ScreenPicture::Cell& cell = picture.at(column, row);
    cells.push_back(cell.drawn ? PaintedCell{cell.character, cell.attribute} : kBlankCell);
  }
  return cells;
}

}  // namespace

WallView wallViewOf(const Wall& wall, const ColorTemplate* templates, int templateCount) {
  WallView view;
  view.entries.assign(wall.wallEntries, wall.wallEntries + wall.wallCount);
  view.templates.assign(templates, templates + templateCount);
  return view;
}

std::vector<PictureRow> drawWallPicture(const WallView& view, std::vector<RowRole>* roles) {
  Wall wall;
  wall.wallCount =
      static_cast<int16_t>(std::min<std::size_t>(view.entries.size(), kMaxWallEntries));
  std::copy_n(view.entries.begin(), wall.wallCount, wall.wallEntries);
  ScreenPicture picture;
  std::vector<WallRow> layout = paintWallScreen(picture, wall, view.templates.data(),
                                                static_cast<int>(view.templates.size()));
  std::vector<PictureRow> rows;
  if (roles != nullptr) roles->clear();
  for (const WallRow& row : layout) {
    rows.push_back(rowOf(picture, row.row));
    if (roles != nullptr) roles->push_back(row.role);
  }
  return rows;
}

PictureRow drawTemplateSample(const WallView& view, int n) {
  ScreenPicture picture;
  paintTemplateSample(picture, 1, n, view.templates.data(),
                      static_cast<int>(view.templates.size()));
  return rowOf(picture, 1);
}
