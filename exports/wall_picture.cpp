#include "exports/wall_picture.h"

#include <cstdio>

#include "wall/host/host_colors.h"

namespace {

constexpr uint8_t kNumberColor = 0x0C;
constexpr uint8_t kAuthorColor = 0x08;
const char kChooserSample[] = "This is how the just-entered-text will look like...";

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

PictureRow titleRow(const std::string& makersNotice) {
  PictureRow row = blankRow();
  std::string title = "\x03Murivex \x01v1.0 \x07 " + makersNotice + "\x01";
  place(row, 1, printed(title, 0x07, 1));
  return row;
}

PictureRow ruleRow() {
  PictureRow row = blankRow();
  place(row, 1, printed(std::string(77, '\xC4'), kHostColorAttributes[1], 1));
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

WallView wallViewOf(const Wall& wall, const ColorTemplate* templates, int templateCount,
                    const std::string& makersNotice) {
  WallView view;
  view.entries.assign(wall.wallEntries, wall.wallEntries + wall.wallCount);
  view.templates.assign(templates, templates + templateCount);
  view.makersNotice = makersNotice;
  return view;
}

std::string wallDate(std::time_t when) {
  char date[22] = "";
  std::tm local{};
  if (::localtime_r(&when, &local) != nullptr) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-y2k"
    std::strftime(date, 21, "at %H:%M on %m/%d/%y", &local);
#pragma GCC diagnostic pop
  }
  return date;
}

std::vector<PictureRow> drawWallPicture(const WallView& wall) {
  std::vector<PictureRow> rows{titleRow(wall.makersNotice), ruleRow(), blankRow()};
  int count = static_cast<int>(wall.entries.size());
  if (count == 0) {
    PictureRow row = blankRow();
    place(row, 29, printed("Nothing on the wall!", kHostColorAttributes[1], 29));
    rows.push_back(row);
  }
  for (int k = 1; k <= count; ++k) {
    const WallEntry& entry = wall.entries[static_cast<std::size_t>(count - k)];
    rows.push_back(numberedRow(wall, k, textOf(entry), entry.templateIndex));
    char authorRow[100];
    std::snprintf(authorRow, sizeof authorRow, "%56s%21s", authorOf(entry).c_str(),
                  wallDate(entryTime(entry)).c_str());
    PictureRow second = blankRow();
    place(second, 1, printed(authorRow, kAuthorColor, 1));
    rows.push_back(second);
  }
  rows.push_back(blankRow());
  rows.push_back(ruleRow());
  return rows;
}

PictureRow drawTemplateSample(const WallView& wall, int n) {
  return numberedRow(wall, n, kChooserSample, n - 1);
}
