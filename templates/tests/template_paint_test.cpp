// The painting rule as data: the worked cases of the word rule, the fallbacks
// and the printed path's colour codes and tabs.
#include "templates/template_paint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace templates {

namespace {

constexpr uint8_t X = 0x1A, Y = 0x2B, Z = 0x4E;
constexpr uint8_t kBefore = 0x05;
constexpr uint8_t kCodes[8] = {0x07, 0x09, 0x0A, 0x0E, 0x03, 0x0D, 0x0C, 0x0F};

ColorTemplate makeTemplate(const std::vector<uint8_t>& colours, uint8_t restart) {
  ColorTemplate t{};
  t.count = static_cast<int8_t>(colours.size());
  t.restart = restart;
  for (std::size_t i = 0; i < colours.size(); ++i) t.colors[i] = colours[i];
  return t;
}

// "XYZ b" as attributes; b is the colour before painting.
std::string letters(const std::vector<PaintedCell>& cells) {
  std::string out;
  for (const auto& c : cells) {
    out += c.attribute == X         ? 'X'
           : c.attribute == Y       ? 'Y'
           : c.attribute == Z       ? 'Z'
           : c.attribute == kBefore ? 'b'
                                    : '?';
  }
  return out;
}

std::string characters(const std::vector<PaintedCell>& cells) {
  std::string out;
  for (const auto& c : cells) out += static_cast<char>(c.character);
  return out;
}

std::vector<PaintedCell> paint(std::string_view text, const ColorTemplate& t, int column = 6) {
  return paintTemplateText(text, t, kBefore, PrintLayout{kCodes, column});
}

TEST(TemplatePaint, CasesOfTheWordRule) {
  const char sample[] = "This is how the just-entered-text will look like...";
  struct Case {
    std::string text;
    std::vector<uint8_t> colours;
    uint8_t restart;
    std::string expected;  // one letter a cell
  } cases[] = {
      {sample,
       {X, Y, Z},
       1,
       "XYZZ"
       "Z"
       "XY"
       "Y"
       "XYZ"
       "Z"
       "XYZ"
       "Z"
       "XYZZ"
       "Z"
       "XYZZZZZ"
       "Z"
       "XYZZ"
       "Z"
       "XYZZ"
       "Z"
       "XYZZ"
       "Z"
       "XYZZ"
       "ZZZ"},
      {sample,
       {X, Y, Z},
       0,
       "XYZX"
       "X"
       "YZ"
       "Z"
       "XYZ"
       "Z"
       "XYZ"
       "Z"
       "XYZX"
       "X"
       "YZXYZXY"
       "Y"
       "ZXYZ"
       "Z"
       "XYZX"
       "X"
       "YZXY"
       "Y"
       "ZXYZ"
       "ZZZ"},
      {"a\tb", {X, Y}, 0, "XXXXXY"},       // a tab is four blanks in the current colour
      {"  hi", {X, Y}, 0, "bbXY"},         // leading separators keep the colour before
      {"ab, cd", {X, Y, Z}, 1, "XYYYXY"},  // comma and space keep the last letter's colour
      {"\x82\xE9x", {X, Y, Z}, 0, "XYZ"},  // bytes 0x80-0xFF are word characters
      {"", {X, Y}, 0, ""},
      {sample, {X}, 1, std::string(sizeof sample - 1, 'X')},  // one colour paints all
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(letters(paint(c.text, makeTemplate(c.colours, c.restart))), c.expected);
  }
}

TEST(TemplatePaint, LongWordKeepsTheLastColourWhenRestarting) {
  std::vector<uint8_t> colours;
  for (int i = 0; i < 49; ++i) colours.push_back(static_cast<uint8_t>(0x10 + i));
  auto cells = paint(std::string(60, 'w'), makeTemplate(colours, 1));
  ASSERT_EQ(cells.size(), 60u);
  for (int i = 48; i < 60; ++i) EXPECT_EQ(cells[i].attribute, colours[48]) << i;
  EXPECT_EQ(cells[47].attribute, colours[47]);
}

TEST(TemplatePaint, OneColourPrintsCodesAndTabsAsAHostDoes) {
  // From column 6: "a" in column 6, the tab fills 7 and 8 up to the stop at
  // 9; 0x03 switches to its host colour and takes no cell.
  auto cells = paint(std::string("a\tb\x03"
                                 "c%"),
                     makeTemplate({X}, 0));
  EXPECT_EQ(characters(cells), "a  bc%");
  std::vector<uint8_t> attrs;
  for (const auto& c : cells) attrs.push_back(c.attribute);
  EXPECT_EQ(attrs, (std::vector<uint8_t>{X, X, X, X, kCodes[3], kCodes[3]}));
  // From column 8 a tab is one blank; from column 9 it is eight.
  EXPECT_EQ(paint("\t", makeTemplate({X}, 0), 8).size(), 1u);
  EXPECT_EQ(paint("\t", makeTemplate({X}, 0), 9).size(), 8u);
  // Near the end of the row a tab stops at column 80.
  EXPECT_EQ(paint("\t", makeTemplate({X}, 0), 78).size(), 3u);
}

TEST(TemplatePaint, TableIndexIsBroughtIntoRange) {
  ColorTemplate table[5];
  for (int i = 0; i < 5; ++i) table[i] = makeTemplate({static_cast<uint8_t>(i + 1)}, 0);
  EXPECT_EQ(&paintingTemplate(table, 5, 25), &table[4]);
  EXPECT_EQ(&paintingTemplate(table, 5, -1), &table[0]);
  EXPECT_EQ(&paintingTemplate(table, 5, 2), &table[2]);
  EXPECT_EQ(paintingTemplate(table, 0, 3).colors[0], 0x07);  // no template: light grey
}

TEST(TemplatePaint, CountsOutsideTheEditorsRangeStayInsideTheSlots) {
  ColorTemplate wide = makeTemplate({X, Y}, 0);
  wide.count = 100;  // painted within 50 slots: slot 2..49 hold 0
  auto cells = paint(std::string(51, 'w'), wide);
  EXPECT_EQ(cells[0].attribute, X);
  EXPECT_EQ(cells[50].attribute, X);  // slot 50 wraps round to slot 0
  ColorTemplate none = makeTemplate({X, Y}, 0);
  none.count = -3;  // one colour
  EXPECT_EQ(letters(paint("ab-c", none)), "XXXX");
}

}  // namespace

}  // namespace templates
