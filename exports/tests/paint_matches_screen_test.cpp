// The painting rule as data gives the cells the wall's own renderer draws on
// the screen, case by case, and the picture of the wall is the wall screen.
#include <gtest/gtest.h>

#include "export_fixture.h"
#include "templates/host_colors.h"
#include "templates/template_paint.h"

namespace exports {

namespace {

// Both sides start from this attribute. It must be the same for the two, or cells that keep the
// earlier colour would differ.
constexpr uint8_t kBefore = 0x0C;

TEST(PaintMatchesScreen, EveryPathCellByCell) {
  // The first two templates differ only in their second argument, so the first two cases paint one
  // text both ways.
  const std::vector<templates::ColorTemplate> table = {
      makeTemplate({0x1A, 0x2B, 0x4E}, 0), makeTemplate({0x1A, 0x2B, 0x4E}, 1),
      makeTemplate({0x0B}, 0), makeTemplate({0x9C, 0x0E}, 1)};
  struct Case {
    std::string text;
    int index;
    int loaded;  // templates loaded, from the front of the table
  } cases[] = {
      {"This is how the just-entered-text will look like...", 0, 4},
      {"This is how the just-entered-text will look like...", 1, 4},
      {"  leading, then a comma", 0, 4},
      {"tab\there and\ttwice", 0, 4},
      {"one colour\twith a tab and % signs", 2, 4},
      {std::string("codes \x02green\x05magenta\x07"), 2, 4},
      {"\x80\x9B\xDB\xFF high bytes are letters", 3, 4},
      {"index 25 takes the last template", 25, 4},
      {"index -1 takes the first", -1, 4},
      {"no template loaded at all", 1, 0},
      {"", 0, 4},
      {std::string(70, '\xDB'), 1, 4},
  };
  // A fresh host for each case keeps cells and cursor of an earlier one out of the comparison.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + " / index " + std::to_string(c.index));
    vhost::VirtualHost host;
    board::TemplateSet loaded;
    // The count limits both sides to the same front part of the table. With 0 loaded, the loop
    // copies nothing and both must cope without a template.
    loaded.templateCount = static_cast<int16_t>(c.loaded);
    for (int i = 0; i < c.loaded; ++i) loaded.templateTable[i] = table[static_cast<std::size_t>(i)];
    host::HostContext context = host.context();
    // Column 6 is also the start given to PrintLayout and the first cell compared, and row 4 is
    // the row read back. Change them together.
    host::hostGotoXY(context, 6, 4);
    host::hostSetColor(context, kBefore);
    // The index goes in unclamped, as it does to paintingTemplate below, so 25 and -1 test that
    // both sides settle on the same template.
    wall::renderTemplateText(context, loaded, c.text.c_str(), static_cast<int16_t>(c.index));

    auto cells = templates::paintTemplateText(
        c.text, templates::paintingTemplate(table.data(), c.loaded, c.index), kBefore,
        templates::PrintLayout{templates::kHostColorAttributes, 6});
    // The highest index is then 74, and 6 + 74 is column 80, so the loop reads nothing beyond it.
    ASSERT_LE(cells.size(), 75u);
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const auto& seen = host.cell(6 + static_cast<int>(i), 4);
      EXPECT_EQ(seen.ch, cells[i].character) << "cell " << i;
      EXPECT_EQ(seen.attribute, cells[i].attribute) << "cell " << i;
    }
    // Nothing drawn past the cells the rule gives.
    EXPECT_EQ(host.cursorColumn(), 6 + static_cast<int>(cells.size()));
  }
}

TEST(PaintMatchesScreen, PictureIsTheWallScreen) {
  WallView wall = sampleWall();
  vhost::VirtualHost host;
  showOnVirtualScreen(host, wall);
  auto rows = drawWallPicture(wall);
  // Title, rule, blank, two rows per entry, blank, and the rule of row 23.
  ASSERT_EQ(rows.size(), 3 + 2 * wall.entries.size() + 2);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // Picture rows are packed while the screen leaves a gap before its last rule. With two entries
    // there are 9 rows: indexes 0 to 7 are screen rows 1 to 8, and index 8 is row 23.
    int screenRow = r + 1 == rows.size() ? 23 : static_cast<int>(r) + 1;
    for (int column = 1; column <= kPictureWidth; ++column) {
      const auto& want = host.cell(column, screenRow);
      const auto& got = rows[r][static_cast<std::size_t>(column - 1)];
      ASSERT_EQ(got.character, want.ch) << "row " << screenRow << " column " << column;
      if (want.ch != ' ') {
        ASSERT_EQ(got.attribute, want.attribute) << "row " << screenRow << " column " << column;
      } else {
        // A space shows no foreground, so only background bits 4 to 6 count: 0x07 and 0x0F pass as
        // equal, 0x17 and 0x07 do not.
        ASSERT_EQ(got.attribute & 0x70, want.attribute & 0x70)
            << "row " << screenRow << " column " << column;
      }
    }
  }
}

TEST(PaintMatchesScreen, EmptyWallSaysSo) {
  WallView wall;
  auto rows = drawWallPicture(wall);
  // One row more than the 3 + 0 + 2 that the entry formula gives, because the message takes a row
  // of its own.
  ASSERT_EQ(rows.size(), 6u);
  std::string message;
  // Columns 29 to 48, counted from 1, are the 20 characters of the message.
  for (int c = 29; c < 49; ++c)
    message += static_cast<char>(rows[3][static_cast<std::size_t>(c - 1)].character);
  EXPECT_EQ(message, "Nothing on the wall!");
  EXPECT_EQ(rows[3][28].attribute, templates::kHostColorAttributes[1]);
}

}  // namespace

}  // namespace exports
