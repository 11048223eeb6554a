#include "term/ansi.h"

#include <gtest/gtest.h>

#include <string>

namespace term {
namespace {

// What an ANSI terminal shows, in ANSI numbering.
struct Look {
  int fg, bg;
  bool bold, blink;
  bool operator==(const Look&) const = default;
};

Look lookOf(uint8_t attribute) {
  return {kPcToAnsi[attribute & 7], kPcToAnsi[(attribute >> 4) & 7], (attribute & 0x08) != 0,
          (attribute & 0x80) != 0};
}

// Applies every SGR sequence in `bytes` the way a terminal does; fails on
// anything but the parameters every BBS terminal knows.
Look play(Look look, const std::string& bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    EXPECT_EQ(bytes.compare(i, 2, "\x1b["), 0) << bytes;
    std::size_t end = bytes.find('m', i);
    EXPECT_NE(end, std::string::npos);
    if (end == std::string::npos) return look;
    std::string params = bytes.substr(i + 2, end - i - 2);
    std::size_t p = 0;
    while (p <= params.size()) {
      std::size_t next = params.find(';', p);
      if (next == std::string::npos) next = params.size();
      int n = next > p ? std::stoi(params.substr(p, next - p)) : 0;
      if (n == 0) {
        look = {7, 0, false, false};
      } else if (n == 1) {
        look.bold = true;
      } else if (n == 5) {
        look.blink = true;
      } else if (n >= 30 && n <= 37) {
        look.fg = n - 30;
      } else if (n >= 40 && n <= 47) {
        look.bg = n - 40;
      } else {
        ADD_FAILURE() << "parameter " << n;
      }
      p = next + 1;
    }
    i = end + 1;
  }
  return look;
}

TEST(AnsiTest, EverySequenceTakesTheTerminalToTheWantedAttribute) {
  const Look unknown{5, 3, true, true};  // whatever the terminal showed before
  for (int from = -1; from < 256; ++from) {
    Look start = from < 0 ? unknown : lookOf(static_cast<uint8_t>(from));
    for (int to = 0; to < 256; ++to) {
      std::string out;
      appendSgr(out, from, static_cast<uint8_t>(to));
      ASSERT_EQ(play(start, out), lookOf(static_cast<uint8_t>(to))) << from << " -> " << to;
      ASSERT_EQ(out.empty(), from == to) << from << " -> " << to;
    }
  }
}

TEST(AnsiTest, SendsOnlyWhatChangesAndResetsOnlyWhenItMust) {
  const struct {
    int from;
    uint8_t to;
    const char* expected;
  } cases[] = {
      {-1, 0x07, "\x1b[0m"},    {-1, 0x1F, "\x1b[0;1;44m"},   {0x07, 0x01, "\x1b[34m"},
      {0x07, 0x04, "\x1b[31m"}, {0x07, 0x0E, "\x1b[1;33m"},   {0x0E, 0x0F, "\x1b[37m"},
      {0x0F, 0x07, "\x1b[0m"},  {0x8E, 0x0E, "\x1b[0;1;33m"}, {0x07, 0x10, "\x1b[30;44m"},
  };
  for (const auto& c : cases) {
    std::string out;
    appendSgr(out, c.from, c.to);
    EXPECT_EQ(out, c.expected) << c.from << " -> " << int{c.to};
  }
}

TEST(AnsiTest, MovesTheCursorWithTheShortestCup) {
  const struct {
    int column, row;
    const char* expected;
  } cases[] = {{1, 1, "\x1b[H"}, {1, 5, "\x1b[5H"}, {12, 3, "\x1b[3;12H"}, {80, 25, "\x1b[25;80H"}};
  for (const auto& c : cases) {
    std::string out;
    appendCursorTo(out, c.column, c.row);
    EXPECT_EQ(out, c.expected);
  }
}

}  // namespace
}  // namespace term
