// The wall and the chooser as the caller sees them: text and colours at their places.
#include <cstring>
#include <string>
#include <vector>

#include "wall_fixture.h"

namespace wall {

namespace {

const std::string kRule(77, '\xC4');
const std::string kTitle = "Murivex v1.0  Made by the Murivex developers, 2026";
constexpr std::time_t kMarch1st0905 = 825671100;  // 1996-03-01 09:05 UTC

// The author and date row of an entry.
std::string authorRow(const std::string& author, const std::string& date) {
  return std::string(56 - author.size(), ' ') + author + " " + date;
}

class ScreensTest : public WallTest {
 protected:
  // A visit that shows the wall once and leaves; the screen is looked at when
  // the first key is awaited.
  std::vector<std::string> firstScreen() {
    std::vector<std::string> seen;
    host.onWait = [&](const vhost::VirtualHost& h) {
      if (seen.empty()) {
        for (int r = 1; r <= 25; ++r) seen.push_back(h.rowText(r));
      }
    };
    host.type("Q");
    visit();
    return seen;
  }
};

TEST_F(ScreensTest, EmptyWallShowsTheFrameAndItsMessage) {
  writeTemplates({makeTemplate({0x0E})});
  writeWall({});
  // An empty file gets the starter, so make the wall empty by deleting it.
  host.type("D1\r");
  std::vector<std::string> seen;
  host.onWait = [&](const vhost::VirtualHost& h) {
    seen.clear();
    for (int r = 1; r <= 25; ++r) seen.push_back(h.rowText(r));
  };
  host.type("Q");
  visit();
  std::vector<std::string> expected(25, "");
  expected[0] = kTitle;
  expected[1] = kRule;
  expected[10] = std::string(28, ' ') + "Nothing on the wall!";
  expected[22] = kRule;
  expected[23] = kWallMenu;
  EXPECT_TRUE(screensMatch(expected, seen));
}

TEST_F(ScreensTest, FrameColoursComeFromTheHostColourCodes) {
  writeTemplates({makeTemplate({0x0E})});
  host.onWait = [&](const vhost::VirtualHost& h) {
    EXPECT_EQ(h.cell(1, 1).attribute, 0x0E);   // name: code 3
    EXPECT_EQ(h.cell(9, 1).attribute, 0x09);   // version: code 1
    EXPECT_EQ(h.cell(15, 1).attribute, 0x0F);  // notice: code 7
    EXPECT_EQ(h.cell(1, 2).attribute, 0x09);   // top rule: in code 1, left by the title
    EXPECT_EQ(h.cell(77, 23).attribute, 0x09);
    EXPECT_EQ(h.cell(2, 24).attribute, 0x0F);   // [
    EXPECT_EQ(h.cell(3, 24).attribute, 0x0E);   // A
    EXPECT_EQ(h.cell(6, 24).attribute, 0x03);   // Add your line
    EXPECT_EQ(h.cell(64, 24).attribute, 0x0F);  // the slash of Q/Enter
    EXPECT_EQ(h.cell(65, 24).attribute, 0x0E);  // Enter
    for (int c = 1; c <= 80; ++c) {
      ASSERT_GE(h.cell(c, 24).ch, 0x20) << "a raw control byte on the menu row, column " << c;
    }
  };
  host.type("Q");
  visit();
}

TEST_F(ScreensTest, FullWallIsNewestFirstWithAuthorsAndDates) {
  writeTemplates({makeTemplate({0x0E})});
  std::vector<board::WallEntry> entries;
  for (int i = 1; i <= 9; ++i) {
    entries.push_back(makeEntry("line " + std::to_string(i), "writer " + std::to_string(i),
                                kMarch1st0905 + 86400 * i));
  }
  entries[8] = makeEntry("newest", std::string(35, 'N'), kMarch1st0905);
  entries[0] = makeEntry("oldest", "", kMarch1st0905);
  writeWall(entries);

  std::vector<std::string> expected(25, "");
  expected[0] = kTitle;
  expected[1] = kRule;
  expected[3] = "  1. newest";
  expected[4] = authorRow(std::string(35, 'N'), "at 09:05 on 03/01/96");
  for (int k = 2; k <= 8; ++k) {
    int i = 10 - k;  // entry i, written on March (1 + i)
    expected[2 * k + 1] =
        " " + std::string(k < 10 ? " " : "") + std::to_string(k) + ". line " + std::to_string(i);
    expected[2 * k + 2] = authorRow(
        "writer " + std::to_string(i),
        "at 09:05 on 03/" + std::string(i + 1 < 10 ? "0" : "") + std::to_string(i + 1) + "/96");
  }
  expected[19] = "  9. oldest";
  expected[20] = authorRow("", "at 09:05 on 03/01/96");
  expected[22] = kRule;
  expected[23] = kWallMenu;
  EXPECT_TRUE(screensMatch(expected, firstScreen()));
}

TEST_F(ScreensTest, EntryRowsUseTheirColours) {
  writeTemplates({makeTemplate({0x0E}), makeTemplate({0x1F, 0x2E})});
  writeWall({makeEntry("ab", "me", kMarch1st0905, 1)});
  host.onWait = [&](const vhost::VirtualHost& h) {
    EXPECT_EQ(h.cell(2, 4).attribute, 0x0C);  // the running number
    EXPECT_EQ(h.cell(5, 4).attribute, 0x0C);
    EXPECT_EQ(h.cell(6, 4).attribute, 0x1F);  // the text in its template
    EXPECT_EQ(h.cell(7, 4).attribute, 0x2E);
    EXPECT_EQ(h.cell(55, 5).attribute, 0x08);  // author and date in dark grey
    EXPECT_EQ(h.cell(77, 5).attribute, 0x08);
  };
  host.type("Q");
  visit();
}

TEST_F(ScreensTest, FieldsWithoutTerminatorAreCutAtTheirEnd) {
  writeTemplates({makeTemplate({0x0E})});
  board::WallEntry e = makeEntry("");
  std::memset(e.text, 'T', sizeof e.text);
  std::memset(e.author, 'A', sizeof e.author);
  writeWall({e});
  auto screen = firstScreen();
  EXPECT_EQ(screen[3], "  1. " + std::string(71, 'T'));
  EXPECT_EQ(screen[4], std::string(20, ' ') + std::string(36, 'A') + " at 09:05 on 03/12/96");
}

TEST_F(ScreensTest, ChooserListsEveryTemplateWithItsSample) {
  std::vector<templates::ColorTemplate> templates;
  for (int i = 0; i < 18; ++i) templates.push_back(makeTemplate({static_cast<uint8_t>(i + 1)}));
  writeTemplates(templates);
  std::vector<std::string> seen;
  host.onWait = [&](const vhost::VirtualHost& h) {
    if (h.rowText(24).find("Select") == std::string::npos) return;
    for (int r = 1; r <= 25; ++r) seen.push_back(h.rowText(r));
    EXPECT_EQ(h.cell(6, 21).attribute, 18);  // template 18's sample
    EXPECT_EQ(h.cell(2, 21).attribute, 0x0C);
    EXPECT_EQ(h.cell(1, 24).attribute, 0x0F);
  };
  host.type("Ahello\r\r\rQ");
  visit();
  std::vector<std::string> expected(25, "");
  expected[0] = kTitle;
  expected[1] = kRule;
  for (int n = 1; n <= 18; ++n) {
    expected[n + 2] = (n < 10 ? "  " : " ") + std::to_string(n) +
                      ". This is how the just-entered-text will look like...";
  }
  expected[22] = kRule;
  expected[23] = "Select a color template:";
  EXPECT_TRUE(screensMatch(expected, seen));
}

}  // namespace

}  // namespace wall
