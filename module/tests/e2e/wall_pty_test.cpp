// The real wallmodule at a pseudo-terminal, its output paced by --throttle:
// the screens its terminal emulator shows are the virtual screen's, cell by
// cell, for the same files and keys.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "door/tests/replay/replay.h"
#include "module/tests/visits/heavy_screens.h"
#include "testing/pty_screen.h"
#include "testing/scratch_dir.h"
#include "testing/vterm_grid.h"

namespace wall {

namespace {

TEST(WallPtyTest, AThrottledVisitShowsTheScreensTheModuleDrew) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  VisitSetup visit = heavyScreens()[2].visit;  // backgrounds and blink
  visit.keys = "Q";
  std::vector<FrameTruth> truth = truthFrames(recordVisit(visit));
  const ScreenImage& wall = *truth.front().screen;
  const ScreenImage& farewell = *truth.back().screen;

  ScratchDir scratch("murivex-wall-pty-test");
  const std::filesystem::path& dir = scratch.path();
  placeVisit(dir, visit, WALLMODULE);
  {
    PtyScreen::Options options;
    options.cwd = dir.string();
    options.env = {"TZ=UTC", "USER=pty caller"};
    PtyScreen screen({(dir / "WALL").string(), "--local", "--throttle=1000000"}, options);
    ASSERT_TRUE(screen.waitForText("[Q/Enter] Quit")) << screen.screenText();
    ASSERT_TRUE(screen.waitFor([&] { return firstDifference(screen, wall, true).empty(); }))
        << firstDifference(screen, wall, true);
    EXPECT_EQ(screen.cursorColumn(), wall.cursorColumn);
    EXPECT_EQ(screen.cursorRow(), wall.cursorRow);
    screen.send("q");
    EXPECT_EQ(screen.waitExit(10000), 0);
    EXPECT_EQ(firstDifference(screen, farewell, true), "");
  }
}

}  // namespace

}  // namespace wall
