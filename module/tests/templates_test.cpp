// Loading templates and painting text with them, seen on the virtual screen.
#include <string>
#include <vector>

#include "host/host.h"
#include "module/color_templates.h"
#include "wall_fixture.h"

namespace wall {

namespace {

constexpr uint8_t X = 0x1A, Y = 0x2B, Z = 0x4E;  // three colours no screen uses otherwise
constexpr uint8_t kBefore = 0x05;                // the colour current when painting begins

// Paints text at column 1 of row 1 and gives the attribute of each cell written.
class PaintTest : public ::testing::Test {
 protected:
  void loadTable(const std::vector<templates::ColorTemplate>& table) {
    templates.templateCount = static_cast<int16_t>(table.size());
    for (std::size_t i = 0; i < table.size(); ++i) templates.templateTable[i] = table[i];
  }

  std::vector<uint8_t> paint(const char* text, int16_t index, int cells) {
    host::hostGotoXY(context, 1, 1);
    host::hostSetColor(context, kBefore);
    renderTemplateText(context, templates, text, index);
    std::vector<uint8_t> out;
    for (int c = 1; c <= cells; ++c) out.push_back(host.cell(c, 1).attribute);
    return out;
  }

  vhost::VirtualHost host;
  host::HostContext context = host.context();
  board::TemplateSet templates;
};

// Expands "XYZ Z" into attributes.
std::vector<uint8_t> colours(const std::string& letters) {
  std::vector<uint8_t> out;
  for (char c : letters) {
    if (c == 'X') out.push_back(X);
    if (c == 'Y') out.push_back(Y);
    if (c == 'Z') out.push_back(Z);
    if (c == 'b') out.push_back(kBefore);
  }
  return out;
}

templates::ColorTemplate makeTemplateFor(uint8_t restart) {
  return makeTemplate({X, Y, Z}, restart);
}

const char kSample[] = "This is how the just-entered-text will look like...";

TEST_F(PaintTest, ChooserSampleFollowsTheWordRule) {
  // Each letter is the colour of one character of the sample, pieces as written.
  struct Case {
    uint8_t restart;
    std::string expected;
  } cases[] = {
      {1, "XYZZ Z XY Y XYZ Z XYZ Z XYZZ Z XYZZZZZ Z XYZZ Z XYZZ Z XYZZ Z XYZZ ZZZ"},
      {0, "XYZX X YZ Z XYZ Z XYZ Z XYZX X YZXYZXY Y ZXYZ Z XYZX X YZXY Y ZXYZ ZZZ"},
  };
  for (const auto& c : cases) {
    loadTable({makeTemplateFor(c.restart)});
    auto expected = colours(c.expected);
    EXPECT_EQ(paint(kSample, 0, static_cast<int>(expected.size())), expected)
        << "restart " << int{c.restart};
    EXPECT_EQ(host.text(1, 1, 51), kSample);
  }
}

TEST_F(PaintTest, SeparatorsKeepTheColourOfTheLastWordCharacter) {
  loadTable({makeTemplate({X, Y})});
  // Leading separators show in the colour current before the call; a comma and a
  // space after a word in that word's last colour; a byte above 0x7F is a letter.
  EXPECT_EQ(paint("(a, \x82", 0, 5), colours("bXXXY"));
  // A tab is four spaces in the colour that is current.
  EXPECT_EQ(paint("a\tb", 0, 6), colours("XXXXXY"));
  EXPECT_EQ(host.text(1, 1, 6), "a    b");
}

TEST_F(PaintTest, OneColourTemplateWritesTheTextUnchanged) {
  loadTable({makeTemplate({X}, 1)});
  EXPECT_EQ(paint("100% -ok", 0, 8), std::vector<uint8_t>(8, X));
  EXPECT_EQ(host.text(1, 1, 8), "100% -ok");
  // The empty text still takes the template's colour on this path, and none on
  // the multi-colour one.
  renderTemplateText(context, templates, "", 0);
  EXPECT_EQ(host.currentColor(), X);
  loadTable({makeTemplate({Y, Z})});
  host::hostSetColor(context, kBefore);
  renderTemplateText(context, templates, "", 0);
  EXPECT_EQ(host.currentColor(), kBefore);
}

TEST_F(PaintTest, IndexOutOfRangeIsBroughtIntoTheTable) {
  std::vector<templates::ColorTemplate> five;
  for (uint8_t c = 1; c <= 5; ++c) five.push_back(makeTemplate({c}));
  loadTable(five);
  EXPECT_EQ(paint("x", 25, 1)[0], 5);  // past the end: the last template
  EXPECT_EQ(paint("x", -1, 1)[0], 1);  // negative: the first
  EXPECT_EQ(paint("x", 2, 1)[0], 3);
}

TEST_F(PaintTest, LongWordWithRestartKeepsTheLastColour) {
  templates::ColorTemplate t{};
  t.count = 49;
  t.restart = 1;
  for (int i = 0; i < 49; ++i) t.colors[i] = static_cast<uint8_t>(0x10 + i);
  loadTable({t});
  auto cells = paint(std::string(60, 'w').c_str(), 0, 60);
  for (int i = 0; i < 60; ++i) EXPECT_EQ(cells[i], 0x10 + std::min(i, 48)) << "letter " << i + 1;
}

TEST_F(PaintTest, RecordsTheEditorNeverWritesStayInsideTheirColours) {
  // A count beyond the 50 slots runs through the 50 and starts over; a count
  // of 0 or below paints in the first colour. Colour 50 of the record is the
  // byte the next record begins with, so a reader past the slots shows it.
  templates::ColorTemplate wide{};
  wide.count = 127;
  for (int i = 0; i < 50; ++i) wide.colors[i] = static_cast<uint8_t>(0x20 + i);
  templates::ColorTemplate next = makeTemplate({0x7F});
  loadTable({wide, next});
  auto cells = paint(std::string(52, 'w').c_str(), 0, 52);
  EXPECT_EQ(cells[49], 0x20 + 49);
  EXPECT_EQ(cells[50], 0x20);
  EXPECT_EQ(cells[51], 0x21);

  for (int8_t count : {int8_t{0}, int8_t{-5}}) {
    templates::ColorTemplate odd = makeTemplate({X, Y});
    odd.count = count;
    loadTable({odd});
    EXPECT_EQ(paint("ab", 0, 2), colours("XX")) << "count " << int{count};
  }
}

TEST_F(PaintTest, NoTemplatesLoadedPaintsInLightGrey) {
  templates.templateCount = 0;
  EXPECT_EQ(paint("a-b", 7, 3), std::vector<uint8_t>(3, 0x07));
  EXPECT_EQ(host.text(1, 1, 3), "a-b");
}

}  // namespace

// Loading, seen through the chooser: one row per loaded template.
class TemplateFileTest : public WallTest {};

TEST_F(TemplateFileTest, LoadsAtMostEighteenWholeRecords) {
  struct Case {
    int records;
    int strayBytes;
    int loaded;
  } cases[] = {{0, 0, 0}, {0, 51, 0}, {3, 10, 3}, {18, 0, 18}, {20, 0, 18}};
  for (const auto& c : cases) {
    std::vector<templates::ColorTemplate> templates(static_cast<std::size_t>(c.records),
                                                    makeTemplate({0x0E}));
    writeFile(templatePath(), bytesOf(templates) + std::string(c.strayBytes, '\x02'));
    std::filesystem::remove(wallPath());
    vhost::VirtualHost fresh;
    fresh.systemDirectory = dir;
    fresh.type("A");
    fresh.typeLine("line");
    fresh.typeLine("");
    bool chooserSeen = false;
    fresh.onWait = [&](const vhost::VirtualHost& h) {
      if (h.rowText(24).find("Select a color template") == std::string::npos) return;
      chooserSeen = true;
      int rowsShown = 0;
      for (int r = 4; r <= 21; ++r) rowsShown += h.rowText(r).empty() ? 0 : 1;
      EXPECT_EQ(rowsShown, c.loaded) << c.records << " records + " << c.strayBytes;
    };
    fresh.type("\rQ");
    fresh.run(moduleMain, {modulePath()});
    EXPECT_FALSE(fresh.scriptRanOut());
    EXPECT_TRUE(chooserSeen) << c.records << " records + " << c.strayBytes;
  }
}

TEST_F(TemplateFileTest, ReadErrorGivesItsMessageAndKeepsTheFileOpen) {
  // A directory opens for reading, but reading it fails.
  std::filesystem::create_directory(templatePath());
  std::FILE* file = std::fopen(templatePath().c_str(), "rb");
  ASSERT_NE(file, nullptr);
  board::TemplateSet templates;
  EXPECT_EQ(board::loadTemplates(file, templates), "File IO error reading record '0'");
  EXPECT_EQ(templates.templateCount, 0);
  // The file is the caller's to close: still open.
  EXPECT_EQ(std::fclose(file), 0);
}

TEST_F(TemplateFileTest, TemplateFileThatIsNoFileEndsTheStart) {
  // A directory is not read as templates at all.
  std::filesystem::create_directory(templatePath());
  writeWall({makeEntry("kept")});
  visitEndingAtStart();
  EXPECT_EQ(host.rowText(1) + host.rowText(2),
            "Could not locate data file '" + templatePath() + "'");
  EXPECT_FALSE(std::filesystem::exists(dir + "/USERDOES.1"));
}

}  // namespace wall
