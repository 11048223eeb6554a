#include "exports/wall_picture.h"

#include <cstdio>
#include <utility>

#include "board/screen_texts.h"
#include "host/host_colors.h"

namespace {

PictureRow blankRow() {
  return PictureRow(kPictureWidth, kBlankCell);
}

// Puts cells into the row from column on; what lies past the row is cut.
void place(PictureRow& row, int column, const std::vector<PaintedCell>& cells) {
  for (const auto& cell : cells) {
    if (column >= 1 && column <= kPictureWidth) row[column - 1] = cell;
    ++column;
  }
}

std::vector<PaintedCell> printed(const std::string& text, uint8_t attribute, int column) {
  return printedCells(text, attribute, PrintLayout{kHostColorAttributes, column});
}

PictureRow titleRow() {
  PictureRow row = blankRow();
  place(row, 1, printed(kTitleRow, 0x07, 1));
  return row;
}

PictureRow ruleRow() {
  PictureRow row = blankRow();
  place(row, 1, printed(wallRule(), kHostColorAttributes[1], 1));
  return row;
}

// The number and the painted line from column 2, as the screen draws them.
PictureRow numberedRow(const WallView& wall, int number, const std::string& text,
                       int templateIndex) {
  PictureRow row = blankRow();
  char label[16];
  std::snprintf(label, sizeof label, "%2d. ", number);
  place(row, 2, printed(label, kNumberColor, 2));
  const ColorTemplate& tmpl = paintingTemplate(
      wall.templates.data(), static_cast<int>(wall.templates.size()), templateIndex);
  place(row, 6, paintTemplateText(text, tmpl, kNumberColor, PrintLayout{kHostColorAttributes, 6}));
  return row;
}

}  // namespace

WallView wallViewOf(const Wall& wall, const ColorTemplate* templates, int templateCount) {
  WallView view;
  view.entries.assign(wall.wallEntries, wall.wallEntries + wall.wallCount);
  view.templates.assign(templates, templates + templateCount);
  return view;
}

std::vector<PictureRow> drawWallPicture(const WallView& wall, std::vector<RowRole>* roles) {
  std::vector<PictureRow> rows;
  auto add = [&](PictureRow row, RowRole role) {
    rows.push_back(std::move(row));
    if (roles != nullptr) roles->push_back(role);
  };
  if (roles != nullptr) roles->clear();
  add(titleRow(), RowRole::kTitle);
  add(ruleRow(), RowRole::kRule);
  add(blankRow(), RowRole::kBlank);
  int count = static_cast<int>(wall.entries.size());
  if (count == 0) {
    PictureRow row = blankRow();
    place(row, kEmptyWallColumn,
          printed(kEmptyWallText, kHostColorAttributes[1], kEmptyWallColumn));
    add(row, RowRole::kEmptyWall);
  }
  for (int k = 1; k <= count; ++k) {
    const WallEntry& entry = wall.entries[static_cast<std::size_t>(count - k)];
    add(numberedRow(wall, k, textOf(entry), entry.templateIndex), RowRole::kLine);
    PictureRow second = blankRow();
    place(second, 1, printed(authorRowOf(entry), kAuthorColor, 1));
    add(second, RowRole::kAuthor);
  }
  add(blankRow(), RowRole::kBlank);
  add(ruleRow(), RowRole::kRule);
  return rows;
}

PictureRow drawTemplateSample(const WallView& wall, int n) {
  return numberedRow(wall, n, kChooserSample, n - 1);
}
