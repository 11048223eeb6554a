/*
 * Turns wall entries into rows of cells by letting the board's own painters draw on an in-memory
 * picture and then copying rows out of it. A view holds its own entries and templates, so it can
 * be drawn after the wall it was taken from has changed. Each drawing starts from a fresh picture,
 * so nothing carries over between calls.
 */
#include "exports/wall_picture.h"

#include <algorithm>

namespace exports {

namespace {

// A row of the screen's picture as the files show it, cut before column 80.
// A cell the screen never drew is a blank in the default colour.
PictureRow rowOf(const templates::ScreenPicture& picture, int row) {
  PictureRow cells;
  cells.reserve(kPictureWidth);
  for (int column = 1; column <= kPictureWidth; ++column) {
    const templates::ScreenPicture::Cell& cell = picture.at(column, row);
    cells.push_back(cell.drawn ? templates::PaintedCell{cell.character, cell.attribute}
                               : exports::kBlankCell);
  }
  return cells;
}

}  // namespace

WallView wallViewOf(const board::Wall& wall, const templates::ColorTemplate* templates,
                    int templateCount) {
  WallView view;
  // Both counts are used as they come, so each must be non-negative and within its array.
  view.entries.assign(wall.wallEntries, wall.wallEntries + wall.wallCount);
  view.templates.assign(templates, templates + templateCount);
  return view;
}

std::vector<PictureRow> drawWallPicture(const WallView& view, std::vector<board::RowRole>* roles) {
  board::Wall wall;
  // The wall's array is fixed in size, so a longer view is cut to its first entries: of 11 with
  // room for nine, the last two, the newest, are left out.
  wall.wallCount =
      static_cast<int16_t>(std::min<std::size_t>(view.entries.size(), board::kMaxWallEntries));
  std::copy_n(view.entries.begin(), wall.wallCount, wall.wallEntries);
  templates::ScreenPicture picture;
  std::vector<board::WallRow> layout = board::paintWallScreen(
      picture, wall, view.templates.data(), static_cast<int>(view.templates.size()));
  std::vector<PictureRow> rows;
  // Cleared first, so that roles[i] describes rows[i] even when the caller reuses a vector.
  if (roles != nullptr) roles->clear();
  for (const board::WallRow& row : layout) {
    rows.push_back(rowOf(picture, row.row));
    if (roles != nullptr) roles->push_back(row.role);
  }
  return rows;
}

PictureRow drawTemplateSample(const WallView& view, int n) {
  templates::ScreenPicture picture;
  board::paintTemplateSample(picture, 1, n, view.templates.data(),
                             static_cast<int>(view.templates.size()));
  return rowOf(picture, 1);
}

}  // namespace exports
