#include "door/line_filters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace door {

namespace {

template <typename Filter>
std::string feedAll(const std::vector<std::string>& reads) {
  Filter filter;
  std::string out;
  for (const auto& read : reads) filter.feed(read, out);
  return out;
}

TEST(EnterFoldTest, CrLfAndCrNulAreOneEnterEvenAcrossReads) {
  struct {
    std::vector<std::string> reads;
    std::string typed;
  } cases[] = {
      {{"ab\r\ncd"}, "ab\rcd"},
      {{std::string("x\r\0y", 4)}, "x\ry"},
      {{"x\r", "\ny"}, "x\ry"},
      {{"x\r", std::string("\0", 1)}, "x\r"},
      {{"\r\r\n\n"}, "\r\r\n"},  // only the LF right after a CR goes
      {{std::string("\n\0", 2)}, std::string("\n\0", 2)},
  };
  for (const auto& c : cases) EXPECT_EQ(feedAll<EnterFold>(c.reads), c.typed);
}

TEST(SubnegotiationFilterTest, TakesOutSubnegotiationsAndPassesEverythingElse) {
  struct {
    std::vector<std::string> reads;
    std::string passed;
  } cases[] = {
      {{"plain"}, "plain"},
      // Commands, options and a doubled 0xFF go to libtelnet as they came.
      {{"a\xff\xff"
        "b\xff\xfd\x01\xff\xf1"},
       "a\xff\xff"
       "b\xff\xfd\x01\xff\xf1"},
      // An option byte that reads like SB is only an option.
      {{"\xff\xfb\xfa"
        "c"},
       "\xff\xfb\xfa"
       "c"},
      // A window size, with NULs in it.
      {{std::string("a\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0"
                    "b",
                    11)},
       "ab"},
      // A 0xFF inside one, doubled, ends nothing.
      {{"\xff\xfa\x56\xff\xff\xff\xf0x"}, "x"},
      // Split at every point that holds state.
      {{"a\xff", "\xfa", "\x1f", "\x01\xff", "\xf0", "b"}, "ab"},
      {{"a\xff", "\xff"}, "a\xff\xff"},
      {{"a\xff"}, "a"},  // an IAC at the end of a read waits for its command
      // Broken off by a command: the command counts, with its option.
      {{"\xff\xfa\x56\x01\xff\xfb\x56"
        "e"},
       "\xff\xfb\x56"
       "e"},
      {{"\xff\xfa\x56\x01\xff", "\xf1", "e"},
       "\xff\xf1"
       "e"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(feedAll<SubnegotiationFilter>(c.reads), c.passed) << testing::PrintToString(c.reads);
  }
}

}  // namespace

}  // namespace door
