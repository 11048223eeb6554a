// The harnesses' judge of terminal output: it must let through everything
// the terminal host sends and name the first byte of anything else, or a
// harness would pass output a caller's terminal obeys.
#include "fuzz/fuzz_check.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
  const char* name;
  std::string out;
  bool utf8;
  std::string why;  // empty: let through
};

TEST(FuzzCheckTest, LetsThroughTheHostsOwnOutputAndNamesTheFirstOffence) {
  const Case cases[] = {
      {"text and line moves", "Hello, wall!\r\n\b", false, ""},
      {"SGR of the ANSI.SYS set", "\x1b[0;1;5;37;40mA\x1b[m\x1b[;31m", false, ""},
      {"placement and moves", "\x1b[12;40H\x1b[f\x1b[A\x1b[3B\x1b[C\x1b[2D\x1b[5G", false, ""},
      {"clears and the cursor shown", "\x1b[2J\x1b[K\x1b[?25l\x1b[?25h", false, ""},
      {"CP437 bytes on an 8-bit line", "\xc4\xb3\x9b\xff", false, ""},
      {"glyphs in UTF-8", "\xe2\x94\x80\xc3\xa9\xf0\x9f\x98\x80", true, ""},
      {"a bell", "ab\x07", false, "control byte 7 at 2"},
      {"a delete", "\x7f", true, "control byte 127 at 0"},
      {"an OSC", "x\x1b]0;title", false, "ESC not followed by [ at 1"},
      {"a cut-off CSI", "\x1b[12;", false, "cut-off sequence at 0"},
      {"a status request", "ok\x1b[6n", false, "sequence 6n at 2"},
      {"an erase of part of the screen", "\x1b[1J", false, "sequence 1J at 0"},
      {"a 256-colour SGR", "\x1b[0;38;5;1m", false, "SGR parameter 38"},
      {"the alternate screen", "\x1b[?1049h", false, "private mode 1049h"},
      {"a cut-off UTF-8 character", "a\xc3", true, "bad UTF-8 lead at 1"},
      {"an overlong lead", "\xc0\x80", true, "bad UTF-8 lead at 0"},
      {"a bad continuation", "\xe2\x94x", true, "bad UTF-8 continuation at 0"},
      {"a C1 control in UTF-8", "ab\xc2\x9b", true, "C1 control at 2"},
      {"a raw byte on a UTF-8 line", "\xff", true, "bad UTF-8 lead at 0"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(onlyHostSequences(c.out, c.utf8, &why), c.why.empty()) << c.name;
    EXPECT_EQ(why, c.why) << c.name;
  }
}

}  // namespace
