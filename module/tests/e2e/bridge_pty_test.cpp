// The real wallmodule behind stand-ins for the boards that carry a standard-I/O
// door's bytes to the caller (bbs_bridge): its screens are what the caller's
// terminal shows, however the board treats LF and 0xFF on the way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "door/tests/replay/replay.h"
#include "module/tests/visits/heavy_screens.h"
#include "testing/pty_screen.h"
#include "testing/record_images.h"
#include "testing/scratch_dir.h"
#include "testing/telnet_peer.h"
#include "testing/vterm_grid.h"

namespace wall {

namespace {

// A board that turns every LF of the door's output into CR LF (ENiGMA's way):
// every row lands in its columns, the author rows ("author at time") too,
// and the screen is the one the module drew, cell by cell.
TEST(BridgePtyTest, BehindABoardThatTurnsLfIntoCrLfTheWallShowsAsDrawn) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  VisitSetup visit = heavyScreens()[0].visit;
  visit.keys = "Q";
  std::vector<FrameTruth> truth = truthFrames(recordVisit(visit));
  const ScreenImage& wall = *truth.front().screen;

  ScratchDir scratch("murivex-bridge-test");
  placeVisit(scratch.path(), visit, WALLMODULE);
  PtyScreen::Options options;
  options.cwd = scratch.path().string();
  options.env = {"TZ=UTC", "USER=pty caller"};
  PtyScreen screen({BBS_BRIDGE, "crlf", "--", (scratch.path() / "WALL").string(), "--local"},
                   options);
  ASSERT_TRUE(screen.waitForText("[Q/Enter] Quit")) << screen.screenText();
  EXPECT_TRUE(screen.waitFor([&] { return firstDifference(screen, wall, true).empty(); }))
      << firstDifference(screen, wall, true) << "\n"
      << screen.screenText();
  EXPECT_EQ(screen.cursorColumn(), wall.cursorColumn);
  EXPECT_EQ(screen.cursorRow(), wall.cursorRow);
  screen.send("q");
  EXPECT_EQ(screen.waitExit(10000), 0);
}

// A caller's UTF-8 terminal behind a board that converts the door's CP437
// output for it but passes its keys through as they are (ENiGMA and
// Synchronet do): on a CP437 line the typed UTF-8 is stored as CP437.
TEST(BridgePtyTest, Utf8TypedToACp437DoorIsStoredAsCp437) {
  ScratchDir scratch("murivex-bridge-test");
  VisitSetup visit;
  visit.templateFile = heavyTemplateFile();
  visit.wallFile = wallRecord("first", "Ann", 825671100u, 0);
  placeVisit(scratch.path(), visit, WALLMODULE);
  PtyScreen::Options options;
  options.cwd = scratch.path().string();
  options.env = {"TZ=UTC", "USER=pty caller"};
  options.utf8 = false;
  PtyScreen screen(
      {BBS_BRIDGE, "crlf", "--", (scratch.path() / "WALL").string(), "--local", "--charset=cp437"},
      options);
  ASSERT_TRUE(screen.waitForText("[Q/Enter] Quit")) << screen.screenText();
  screen.send("A");
  ASSERT_TRUE(screen.waitForText("Line: ")) << screen.screenText();
  screen.send(
      "Caf\xc3\xa9 \xc2\xbd \xc3\xbc"
      "ber\r");
  ASSERT_TRUE(screen.waitForText("Signature")) << screen.screenText();
  screen.send("Zo\xc3\xab\r1\rq");
  EXPECT_EQ(screen.waitExit(10000), 0) << screen.screenText();

  std::string wall = readFile(scratch.path() / "WALL.DAT");
  ASSERT_EQ(wall.size(), 2u * 112u);
  EXPECT_EQ(std::string(wall.c_str() + 112),
            "Caf\x82 \xab \x81"
            "ber");
  EXPECT_EQ(std::string(wall.c_str() + 112 + 71), "Zo\x89");
}

// A board that passes the door's output raw onto its telnet connection
// (Synchronet's standard-I/O doors): a stored CP437 0xFF (a non-breaking
// space) must not reach the caller's client as a lone IAC, which would eat it
// and the byte after it. The caller sees a space, on the wall row and in the
// echo of a line typed with 0xFF in it.
TEST(BridgePtyTest, BehindABoardThatPassesBytesRawA0xFFShowsAsASpace) {
  ScratchDir scratch("murivex-bridge-test");
  VisitSetup visit;
  visit.templateFile = templateRecord({0x0E}, false);
  visit.wallFile = wallRecord("Tea\xfftime for all", "Zoe", 825671100u, 0);
  placeVisit(scratch.path(), visit, WALLMODULE);
  TelnetPeer caller(
      {BBS_BRIDGE, "raw", "--", (scratch.path() / "WALL").string(), "--local", "--charset=cp437"},
      scratch.path().string(), {"TZ=UTC", "USER=Zoe"});
  ASSERT_TRUE(caller.waitForText("[Q/Enter] Quit")) << caller.screenText();
  EXPECT_TRUE(caller.waitForText("Tea time for all")) << caller.screenText();
  caller.type("A");
  caller.type("x\xffy z");
  EXPECT_TRUE(caller.waitForText("x y z")) << caller.screenText();
  caller.hangUp();
  EXPECT_EQ(caller.waitExit(10000), 0);
}

}  // namespace

}  // namespace wall
