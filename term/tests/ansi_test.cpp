/*
 * Tests the byte sequences that change a terminal's colours and move its cursor. The checks don't
 * rest on expected strings alone: play() and travel() are small models of a terminal that carry
 * out the bytes sent, and the tests compare where the model ends with where it was meant to end.
 * Tables of cases pin the exact, shortest bytes, while nested loops run over the attributes, or
 * over a grid of positions, and also hold the length functions to the bytes really appended.
 */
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

// Splits a PC attribute byte: bits 0-2 foreground, 3 bold, 4-6 background, 7 blink. PC and ANSI
// number the colours differently, so 0x1E (foreground 6, background 1, bold) becomes fg 3, bg 4,
// as in SGR 33 and 44.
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
    // EXPECT_NE records the failure but goes on, so the return keeps npos out of the arithmetic
    // below.
    if (end == std::string::npos) return look;
    std::string params = bytes.substr(i + 2, end - i - 2);
    std::size_t p = 0;
    // The bound is <= so that an empty list still gives one parameter: ESC [ m counts as a reset.
    // After the last parameter p is size + 1, which ends the loop.
    while (p <= params.size()) {
      std::size_t next = params.find(';', p);
      if (next == std::string::npos) next = params.size();
      int n = next > p ? std::stoi(params.substr(p, next - p)) : 0;
      // A reset clears what came before it in the same sequence, so order matters: 0;1;44 ends as
      // bold 7 on 4.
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
  // -1 stands for an attribute not known. It equals no target, so something must be sent even for
  // 0x07, and the bold and blink of `unknown` show up if the reset is left out.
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
  // Bold and blink are only taken away by a reset, which also drops the colours: 0x8E to 0x0E
  // loses just blink, yet has to send 1 and 33 again. 0x0E to 0x0F keeps bold, so 37 is enough.
  for (const auto& c : cases) {
    std::string out;
    appendSgr(out, c.from, c.to);
    EXPECT_EQ(out, c.expected) << c.from << " -> " << int{c.to};
  }
}

TEST(AnsiTest, SizesEverySequenceAsItIsSent) {
  for (int from = -1; from < 256; ++from) {
    for (int to = 0; to < 256; ++to) {
      std::string out;
      appendSgr(out, from, static_cast<uint8_t>(to));
      ASSERT_EQ(sgrLength(from, static_cast<uint8_t>(to)), static_cast<int>(out.size()));
    }
  }
}

TEST(AnsiTest, GivesABlankCellItsBackgroundInTheFewestBytes) {
  const struct {
    uint8_t from, want;
    const char* expected;
    // The attribute the terminal is left with, as returned; it may differ from `want` in the
    // foreground.
    uint8_t shown;
  } cases[] = {
      {0x1E, 0x1F, "", 0x1E},             // the background is there: nothing
      {0x0E, 0x1E, "\x1b[44m", 0x1E},     // only the background changes
      {0x9E, 0x07, "\x1b[0m", 0x07},      // black: the bare reset is shorter than 40
      {0x1E, 0x0E, "\x1b[40m", 0x0E},     // ... unless the text after it needs the rest
      {0x0E, 0x1F, "\x1b[37;44m", 0x1F},  // the colour wanted whole, when that is cheaper later
  };
  // The fewest bytes include the text that follows. From 0x0E to 0x1F, 37;44 in one sequence takes
  // 8 bytes, where 44 now and 37 later take 5 + 5. From 0x1E to 0x0E a reset is 4 bytes but would
  // need 1;33 after it, so 40 wins.
  for (const auto& c : cases) {
    std::string out;
    uint8_t shown = appendBackground(out, c.from, c.want);
    EXPECT_EQ(out, c.expected) << int{c.from} << " -> " << int{c.want};
    EXPECT_EQ(shown, c.shown) << int{c.from} << " -> " << int{c.want};
  }
  for (int from = 0; from < 256; ++from) {
    for (int want = 0; want < 256; ++want) {
      std::string out;
      uint8_t shown = appendBackground(out, static_cast<uint8_t>(from), static_cast<uint8_t>(want));
      ASSERT_EQ(play(lookOf(static_cast<uint8_t>(from)), out), lookOf(shown));
      ASSERT_EQ(backgroundOf(shown), backgroundOf(static_cast<uint8_t>(want)));
      // Setting the background alone may never cost more than going to the whole attribute.
      ASSERT_LE(out.size(), static_cast<std::size_t>(sgrLength(from, static_cast<uint8_t>(want))));
    }
  }
}

// Where a cursor move leaves the cursor of an 80 x 25 terminal; fails on a
// move that would scroll, run into an edge, or use a sequence ANSI.SYS lacks.
// lfReturns: the line turns every LF into CR LF, as a bridging BBS does.
struct Position {
  // Both count from 1. The column comes first here, while ESC [ row ; column H has the row first.
  int column, row;
  bool operator==(const Position&) const = default;
};

Position travel(Position at, const std::string& bytes, bool lfReturns = false) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == '\r') {
      at.column = 1;
    } else if (c == '\n') {
      EXPECT_LT(at.row, 25) << "LF on the bottom row scrolls";
      ++at.row;
      if (lfReturns) at.column = 1;
    } else if (c == '\b') {
      EXPECT_GT(at.column, 1) << "BS at the left edge";
      --at.column;
    } else {
      EXPECT_EQ(bytes.compare(i, 2, "\x1b["), 0) << bytes;
      std::size_t end = bytes.find_first_of("ABCDH", i + 2);
      EXPECT_NE(end, std::string::npos) << bytes;
      if (end == std::string::npos) return at;
      std::string params = bytes.substr(i + 2, end - i - 2);
      std::size_t semi = params.find(';');
      // A number left out is 1: ESC [ H goes to 1,1 and ESC [ 5 H to column 1 of row 5.
      int first = semi == 0 || params.empty() ? 1 : std::stoi(params.substr(0, semi));
      int second = semi == std::string::npos ? 1 : std::stoi(params.substr(semi + 1));
      switch (bytes[end]) {
        case 'A':
          at.row -= first;
          break;
        case 'B':
          at.row += first;
          break;
        case 'C':
          at.column += first;
          break;
        case 'D':
          at.column -= first;
          break;
        // Only H is left, since the search above stops at A, B, C, D or H; its row and column are
        // swapped into Position's order.
        default:
          at = {second, first};
      }
      EXPECT_TRUE(at.column >= 1 && at.column <= 80 && at.row >= 1 && at.row <= 25) << bytes;
      // The loop's ++i then steps past the final letter.
      i = end;
    }
  }
  return at;
}

// Whether an LF returns the carriage or not, every move ends in the same place.
TEST(AnsiTest, MovesTheCursorTheCheapestWayThatNeverScrolls) {
  const struct {
    Position from, to;
    const char* expected;
  } cases[] = {
      {{7, 3}, {7, 3}, ""},
      {{40, 3}, {1, 3}, "\r"},
      {{7, 3}, {7, 4}, "\x1b[B"},
      {{1, 3}, {1, 5}, "\n\n"},
      {{1, 3}, {9, 4}, "\n\x1b[8C"},
      {{77, 24}, {1, 25}, "\n\r"},
      {{78, 5}, {2, 6}, "\n\r\x1b[C"},
      {{10, 3}, {8, 3}, "\b\b"},
      {{30, 3}, {20, 3}, "\x1b[10D"},
      {{20, 3}, {30, 3}, "\x1b[10C"},
      {{5, 9}, {5, 2}, "\x1b[7A"},
      {{5, 2}, {5, 12}, "\x1b[10B"},
      {{60, 20}, {2, 2}, "\x1b[2;2H"},
      {{60, 20}, {1, 1}, "\x1b[H"},
      {{60, 20}, {1, 5}, "\x1b[5H"},
  };
  // LF is used only where the column it leaves doesn't matter: from column 1, or with a CR after
  // it. So 7,3 to 7,4 takes the 3 bytes of ESC [ B rather than one LF, which could end in column
  // 1.
  for (const auto& c : cases) {
    std::string out;
    appendCursorMove(out, c.from.column, c.from.row, c.to.column, c.to.row);
    EXPECT_EQ(out, c.expected) << c.from.column << "," << c.from.row;
  }
  // The edges, their neighbours, and 9, 10 and 11, where a number grows by a digit and the
  // cheapest way can change.
  const int columns[] = {1, 2, 3, 9, 10, 11, 40, 78, 79, 80};
  const int rows[] = {1, 2, 3, 12, 23, 24, 25};
  for (int fc : columns) {
    for (int fr : rows) {
      for (int tc : columns) {
        for (int tr : rows) {
          std::string out;
          appendCursorMove(out, fc, fr, tc, tr);
          ASSERT_EQ(travel({fc, fr}, out), (Position{tc, tr})) << out;
          ASSERT_EQ(travel({fc, fr}, out, true), (Position{tc, tr})) << out;
          ASSERT_EQ(static_cast<int>(out.size()), cursorMoveLength(fc, fr, tc, tr));
          // The absolute move is the upper limit: a relative way is worth taking only when it is
          // no longer.
          ASSERT_LE(out.size(), static_cast<std::size_t>(cursorToLength(tc, tr)));
          std::string cup;
          appendCursorTo(cup, tc, tr);
          ASSERT_EQ(travel({fc, fr}, cup), (Position{tc, tr})) << cup;
          ASSERT_EQ(static_cast<int>(cup.size()), cursorToLength(tc, tr));
        }
      }
    }
  }
}

}  // namespace
}  // namespace term
