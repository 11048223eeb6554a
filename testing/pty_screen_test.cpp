/*
 * Runs small programs under a PtyScreen and compares the cells and text they leave, and their exit
 * status, with fixed expectations.
 */
#include "testing/pty_screen.h"

#include <gtest/gtest.h>

namespace {

TEST(PtyScreenTest, ReadsColoursBackAsPcAttributes) {
  PtyScreen screen({"printf", "\033[0;31mA\033[1mB\033[0;5;44mC\033[0;91;42mD\033[0mE"}, {});
  ASSERT_EQ(screen.waitExit(), 0);
  ASSERT_EQ(screen.rowText(1), "ABCDE");
  // For C, blink gives 0x80, the blue background 0x10 and the default foreground 7, together 0x97.
  const uint8_t expected[] = {0x04, 0x0C, 0x97, 0x2C, 0x07};
  for (int column = 1; column <= 5; ++column) {
    EXPECT_EQ(screen.cell(column, 1).attribute, expected[column - 1]) << column;
  }
}

TEST(PtyScreenTest, RunsInTheGivenDirectoryWithTheGivenEnvironment) {
  PtyScreen screen({"sh", "-c", "printf '%s|%s|%s' \"$PWD\" \"$GREETING\" \"$LC_ALL\""},
                   {.cwd = "/tmp", .env = {"GREETING=hello"}});
  EXPECT_TRUE(screen.waitForText("/tmp|hello|C.UTF-8"));
  EXPECT_EQ(screen.waitExit(), 0);
}

}  // namespace
