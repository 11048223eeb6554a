// Typed numbers: the count brought to its bounds, colour values to a byte,
// and the program's name taken from argv[0].
#include <gtest/gtest.h>

#include <string>

#include "editor/dialogue.h"
#include "editor/text_number.h"

namespace editor {

namespace {

// Leading white space is skipped and reading stops at the first character that is no digit, so "4
// 5" gives 4. Text without a number, "- 4" included, counts as 0 and is raised to 1.
TEST(BoundedNumber, BringsTheCountIntoRange) {
  struct Case {
    std::string text;
    int16_t expected;
  } cases[] = {
      {"", 1},      {"0", 1},  {"-5", 1},   {"abc", 1},   {"50", 49},
      {"9999", 49}, {" 7", 7}, {"12x", 12}, {"+3", 3},    {"\t\n8", 8},
      {"49", 49},   {"1", 1},  {"- 4", 1},  {"0012", 12}, {"4 5", 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(boundedNumber(c.text, 1, 49), c.expected) << '"' << c.text << '"';
  }
  // Twenty nines do not fit in 64 bits, so the result must stop at the bound instead of wrapping.
  EXPECT_EQ(boundedNumber("99999999999999999999", -3, 30000), 30000) << "no overflow";
  EXPECT_EQ(boundedNumber("-99999999999999999999", -3, 3), -3);
}

// Negative numbers wrap upwards: -300 + 512 = 212. Text with no leading number gives 0.
TEST(ColorByteOf, TakesTheNumberModulo256) {
  struct Case {
    std::string text;
    uint8_t expected;
  } cases[] = {
      {"15", 15},
      {" 96", 96},
      {"300", 44},
      {"256", 0},
      {"-1", 255},
      {"7blue", 7},
      {"blue", 0},
      {"", 0},
      {"-256", 0},
      {"-300", 212},
      {"+255", 255},
      // 10^20 is a multiple of 256, so 10^20 - 1 leaves 255.
      {"99999999999999999999", 255},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(colorByteOf(c.text), c.expected) << '"' << c.text << '"';
  }
}

// Both '/' and '\' separate parts, and whichever comes last counts. A path ending in a separator
// leaves an empty name.
TEST(FormProgramName, TakesTheLastPathPartInLowerCase) {
  struct Case {
    const char* argv0;
    const char* expected;
  } cases[] = {
      {"C:\\BBS\\TOOL.EXE", "tool.exe"},
      {"COLOREDIT", "coloredit"},
      {"/usr/local/bin/coloredit", "coloredit"},
      {"./build/Mixed\\Case/ColorEdit", "coloredit"},
      {"dir/", ""},
      {"Averyverylongprogramname", "averyverylongp"},  // 14 characters fit
      {"\xC4RGER", "\xC4rger"},                        // only A-Z change
  };
  for (const Case& c : cases) {
    // Left uninitialised: the function must write the terminator itself, even for an empty or
    // shortened name.
    char name[kProgramNameSize];
    formProgramName(c.argv0, name);
    EXPECT_STREQ(name, c.expected) << c.argv0;
  }
}

}  // namespace

}  // namespace editor
