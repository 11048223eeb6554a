// The benchmark's yardstick: the fewest-bytes painting of a screen, held to
// what the module drew and to what the terminal host's encoder sends.
#include "bench/fewest_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/tests/replay/encoders.h"
#include "door/tests/replay/replay.h"
#include "module/tests/visits/heavy_screens.h"
#include "module/tests/visits/recorded_visit.h"
#include "testing/vterm_grid.h"

namespace {

// The fewest-bytes painting is a real painting (the screens come out right),
// so the benchmark's ratio to it is honest. On a screen of one frame the
// encoder cannot beat it, which an exact search must guarantee; an animation
// can, where the module writes a cell twice in one frame (see fewest_bytes.h).
TEST(ScreenReplayTest, TheFewestBytesFigurePaintsTheScreensAndIsNeverBeaten) {
  for (const HeavyScreen& screen : heavyScreens()) {
    std::vector<HostCall> calls = recordVisit(screen.visit);
    std::vector<FrameTruth> truth = truthFrames(calls);
    FrameRange range = screenFrames(truth, screen.screenIndex);
    for (bool utf8 : {true, false}) {
      FewestPainting fewest = fewestPainting(truth, range, utf8);
      for (bool bridged : {false, true}) {
        VTermGrid grid(utf8);
        grid.write("\x1b[5;1;31;42mnoise\x1b[12;40H");  // whatever came before the clear
        for (std::size_t f = range.first; f <= range.last; ++f) {
          const std::string& frame = fewest.frames[f - range.first];
          grid.write(bridged ? withLineFeedsReturning(frame) : frame);
          const ScreenImage& want = *truth[f].screen;
          std::string at = screen.name + " frame " + std::to_string(f) + (bridged ? " CR LF" : "");
          ASSERT_EQ(firstDifference(grid, want, utf8), "") << at;
          ASSERT_EQ(grid.cursorColumn(), want.cursorColumn) << at;
          ASSERT_EQ(grid.cursorRow(), want.cursorRow) << at;
        }
      }
      auto terminal = terminalEncoder(utf8);
      auto naive = naiveEncoder(utf8);
      std::size_t ours = bytesOf(encodeFrames(calls, *terminal), range);
      std::size_t theirs = bytesOf(encodeFrames(calls, *naive), range);
      if (range.first == range.last) {
        EXPECT_LE(fewest.bytes(), ours) << screen.name;
      }
      EXPECT_LT(ours, theirs) << screen.name;
    }
  }
}

}  // namespace
