// Reading the colour list, echoing it and painting the preview, on a console
// that keeps the colour of every byte written.
#include "editor/color_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recording_console.h"

namespace editor {

namespace {

// Pieces between commas count only when they hold something, so "1,,2,,3" gives three values. Each
// value is kept modulo 256: 300 becomes 44 and -1 becomes 255. A piece without a number, such as
// "red", still takes a slot, as 0. Values beyond the count are ignored.
TEST(ReadColorList, TakesValuesFromTheCommaSeparatedLine) {
  struct Case {
    std::string line;
    int16_t count;
    std::vector<uint8_t> expected;
  } cases[] = {
      {"1,,2,,3", 3, {1, 2, 3}},
      {",5,6,7,", 3, {5, 6, 7}},
      {"1, 2, 3", 3, {1, 2, 3}},
      {"4,5,6", 2, {4, 5}},
      {"15, 96,300,256,-1,7blue,red", 7, {15, 96, 44, 0, 255, 7, 0}},
      {"99999999999999999999,-99999999999999999999,+12", 3, {255, 1, 12}},
      {"\t 200", 1, {200}},
  };
  for (const Case& c : cases) {
    RecordingConsole console;
    console.lines.push_back(c.line);
    // Zeroed so that a stray write shows: with "4,5,6" and a count of 2, a stored 6 would turn up
    // in colors[2].
    uint8_t colors[50] = {};
    ASSERT_TRUE(readColorList(console, "coloredit", colors, c.count)) << c.line;
    EXPECT_EQ(std::vector<uint8_t>(colors, colors + c.count), c.expected) << c.line;
    EXPECT_EQ(colors[c.count], 0) << c.line << ": a value stored behind the count";
    EXPECT_EQ(console.errors, "") << c.line;
  }
}

// The token number in the message is how many values were found, not which one is missing: "1,2"
// for a count of four reports token 2.
TEST(ReadColorList, ReportsALineWithTooFewValues) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;  // empty: the input has ended
    int16_t count;
    std::string message;
  } cases[] = {
      {"two of four", {"1,2"}, 4, "coloredit: parse error at token 2"},
      {"one of two", {"9"}, 2, "coloredit: parse error at token 1"},
      {"only commas", {",,,"}, 1, "coloredit: parse error: no tokens"},
      {"empty line", {""}, 3, "coloredit: parse error: no tokens"},
      {"input ended", {}, 1, "coloredit: parse error: no tokens"},
  };
  for (const Case& c : cases) {
    RecordingConsole console;
    for (const std::string& line : c.lines) console.lines.push_back(line);
    uint8_t colors[50] = {};
    EXPECT_FALSE(readColorList(console, "coloredit", colors, c.count)) << c.what;
    EXPECT_EQ(console.errors, c.message) << c.what;
  }
}

// The console starts in 0x1E, which is none of the expected colours, so a byte written before its
// colour is set would show. The fourth value, 0, lies behind the count of 3 and must not appear in
// the text.
TEST(EchoColors, WritesEachValueInItsOwnColourThenLightGrey) {
  RecordingConsole console(0x1E);
  const uint8_t colors[] = {15, 96, 255, 0};
  echoColors(console, colors, 3);

  EXPECT_EQ(console.text(), "15 96 255 ");
  // The space after a number keeps that number's colour: "15 " and "96 " are three bytes each,
  // "255 " is four.
  const uint8_t expected[] = {15, 15, 15, 96, 96, 96, 255, 255, 255, 255};
  ASSERT_EQ(console.written.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(console.written[i].attribute, expected[i]) << "byte " << i;
  }
  EXPECT_EQ(console.attribute, 0x07);
}

// Colours written X, Y, Z in the expectations; b is what was current before.
constexpr uint8_t X = 0x1A, Y = 0x2B, Z = 0xCE, kBefore = 0x05;

// An attribute outside the three becomes 'b', which no expected pattern contains, so a wrong
// colour fails the comparison.
std::string lettersOf(const std::vector<RecordingConsole::Written>& written) {
  std::string out;
  for (const auto& w : written) {
    out += w.attribute == X ? 'X' : w.attribute == Y ? 'Y' : w.attribute == Z ? 'Z' : 'b';
  }
  return out;
}

// A space repeats the colour of the letter before it and uses up none. With restart, each word
// begins at X and stays at Z once the colours run out, so "This" is XYZZ. Without it, the colours
// go round across words: "This" is XYZX and "is" goes on with YZ.
TEST(PreviewTemplate, PaintsTheSampleWordByWord) {
  // One letter per character of the sample, pieces (words and the spaces
  // between them) set apart by blanks.
  struct Case {
    uint8_t restart;
    std::string expected;
  } cases[] = {
      {1, "XYZZ Z XY Y X X XYZZZZ Z XYZZ Z XY Y XYZZ Z XYZ Z XYZZZ Z XYZZZZZZZZZZ"},
      {0, "XYZX X YZ Z X X YZXYZX X YZXY Y ZX X YZXY Y ZXY Y ZXYZX X YZXYZXYZXYZX"},
  };
  for (const Case& c : cases) {
    // The template under test is at index 1; painting entry 0 by mistake would give 0x4F, read as
    // 'b'.
    templates::ColorTemplate table[2] = {{1, 0, {0x4F}}, {3, c.restart, {X, Y, Z}}};
    RecordingConsole console(kBefore);
    previewTemplate(console, table, 1);

    std::string text = console.text();
    ASSERT_EQ(text, std::string("\r\n\n") + kPreviewSample) << "one blank line, then column 1";
    std::string expected;
    for (char e : c.expected) {
      if (e != ' ') expected += e;
    }
    // The first three bytes are the line breaks, whose colour is left unchecked.
    EXPECT_EQ(lettersOf({console.written.begin() + 3, console.written.end()}), expected)
        << "restart " << int(c.restart);
    EXPECT_EQ(console.attribute, 0x07);
  }
}

// X and Y lie behind the count of 1 and must never be used.
TEST(PreviewTemplate, OneColourTemplatePaintsTheWholeSampleInIt) {
  templates::ColorTemplate table[1] = {{1, 1, {0x9C, X, Y}}};
  RecordingConsole console(kBefore);
  previewTemplate(console, table, 0);

  ASSERT_EQ(console.text(), std::string("\r\n\n") + kPreviewSample);
  for (std::size_t i = 3; i < console.written.size(); ++i) {
    EXPECT_EQ(console.written[i].attribute, 0x9C) << "byte " << i;
  }
  EXPECT_EQ(console.attribute, 0x07);
}

}  // namespace

}  // namespace editor
