// The terminal host's encoder at its smallest shows, on a terminal emulator,
// exactly the screens the module drew: every cell's character, and its colour
// (a blank only its background, since a blank shows nothing else), and the
// cursor, at every moment the host hands its output over. The reference is
// the virtual-screen host; a naive encoder (full SGR for every colour, CUP for
// every move) is run beside it as a second witness.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "door/tests/replay/encoders.h"
#include "door/tests/replay/replay.h"
#include "testing/host_calls.h"
#include "testing/vterm_grid.h"

namespace door {

namespace {

// A visit of the wall kept as data (testing/visits): its heaviest screens,
// whose calls the wall's own tests hold to what the module draws.
std::vector<HostCall> keptVisit(const std::string& file) {
  std::ifstream in(std::string(MURIVEX_KEPT_VISITS) + "/" + file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::vector<HostCall> calls = readHostCalls(text.str());
  if (calls.empty()) ADD_FAILURE() << "no kept visit " << file;
  return calls;
}

const char* const kHeavyScreens[] = {"wall-run-on.calls",      "wall-restart.calls",
                                     "wall-backgrounds.calls", "chooser.calls",
                                     "closing-sweep.calls",    "closing-flash.calls"};

// Plays the frames of both encoders into terminals and holds them to the
// virtual screen after each frame; false at the first difference. Our frames
// play twice: as they are, and with every LF turned into CR LF, and both
// terminals must show the same. utf8 and cp437 name the line as
// terminalEncoder() takes them.
::testing::AssertionResult showsTheSame(const std::vector<HostCall>& calls, bool utf8,
                                        bool cp437 = true) {
  std::vector<FrameTruth> truth = truthFrames(calls);
  auto terminal = terminalEncoder(utf8, cp437);
  auto naive = naiveEncoder(utf8, cp437);
  std::vector<std::string> ours = encodeFrames(calls, *terminal);
  std::vector<std::string> theirs = encodeFrames(calls, *naive);
  if (ours.size() != truth.size() || theirs.size() != truth.size()) {
    return ::testing::AssertionFailure() << "frames differ in number";
  }
  VTermGrid a(utf8);
  VTermGrid b(utf8);
  VTermGrid bridged(utf8);
  for (std::size_t f = 0; f < truth.size(); ++f) {
    a.write(ours[f]);
    b.write(theirs[f]);
    bridged.write(withLineFeedsReturning(ours[f]));
    std::string d = firstDifference(a, b);
    if (!d.empty())
      return ::testing::AssertionFailure() << "frame " << f << ": naive differs, " << d;
    d = firstDifference(a, bridged);
    if (d.empty() &&
        (a.cursorColumn() != bridged.cursorColumn() || a.cursorRow() != bridged.cursorRow())) {
      d = "the cursor";
    }
    if (!d.empty()) {
      return ::testing::AssertionFailure() << "frame " << f << ": LF as CR LF differs, " << d;
    }
    if (!truth[f].screen) continue;
    const ScreenImage& want = *truth[f].screen;
    d = firstDifference(a, want, utf8, cp437);
    if (!d.empty()) return ::testing::AssertionFailure() << "frame " << f << ": " << d;
    if (want.cursorColumn <= 80 &&
        (a.cursorColumn() != want.cursorColumn || a.cursorRow() != want.cursorRow)) {
      return ::testing::AssertionFailure()
             << "frame " << f << ": cursor at " << a.cursorColumn() << "," << a.cursorRow()
             << " for " << want.cursorColumn << "," << want.cursorRow;
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(ScreenReplayTest, TheHeavyScreensShowWhatTheModuleDrew) {
  for (const char* screen : kHeavyScreens) {
    std::vector<HostCall> calls = keptVisit(screen);
    for (bool utf8 : {true, false}) {
      EXPECT_TRUE(showsTheSame(calls, utf8)) << screen << (utf8 ? " utf8" : " cp437");
    }
  }
}

// R must repair a screen that line noise garbled: the redraw's clear goes out
// whole and nothing after it relies on what the terminal showed before.
TEST(ScreenReplayTest, ARedrawRepairsAScreenGarbledByLineNoise) {
  std::vector<HostCall> calls = keptVisit("wall-backgrounds.calls");  // and blink
  std::vector<FrameTruth> truth = truthFrames(calls);
  FrameRange redraw = screenFrames(truth, 1);
  for (bool utf8 : {true, false}) {
    auto terminal = terminalEncoder(utf8);
    std::vector<std::string> frames = encodeFrames(calls, *terminal);
    VTermGrid grid(utf8);
    std::mt19937 noise(7);
    for (std::size_t f = 0; f <= redraw.last; ++f) {
      if (f == redraw.first) {
        // Colours, blink and stray text all over the screen, the cursor astray.
        for (int i = 0; i < 200; ++i) {
          grid.write("\x1b[" + std::to_string(1 + noise() % 25) + ";" +
                     std::to_string(1 + noise() % 80) + "H\x1b[1;5;3" +
                     std::to_string(noise() % 8) + ";4" + std::to_string(noise() % 8) + "m" +
                     std::string(1, static_cast<char>('a' + noise() % 26)));
        }
      }
      grid.write(frames[f]);
    }
    EXPECT_EQ(firstDifference(grid, *truth[redraw.last].screen, utf8), "");
  }
}

// A line typed at the prompt: every echo and Backspace, frame by frame, the
// same as the naive encoder shows; the finished line as the virtual screen
// shows it; the prompt cleared over the menu.
TEST(ScreenReplayTest, TypedLinesEchoAndEraseAsTheModuleSeesThem) {
  std::vector<HostCall> calls = keptVisit("typed-lines.calls");
  for (bool utf8 : {true, false}) EXPECT_TRUE(showsTheSame(calls, utf8));
}

// Any sequence of output calls, the edges of the screen and every attribute
// included: the encoder shows what the virtual screen shows, on a UTF-8 line,
// a CP437 line and a line of some other 8-bit set.
TEST(ScreenReplayTest, AnyOutputShowsWhatTheVirtualScreenShows) {
  std::mt19937 random(2024);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const int edges[] = {0, 1, 2, 40, 78, 79, 80, 81};
  const int rows[] = {0, 1, 2, 12, 23, 24, 25, 26};
  struct Line {
    bool utf8, cp437;
    const char* name;
  };
  for (Line line :
       {Line{true, true, "utf8"}, Line{false, true, "cp437"}, Line{false, false, "other 8-bit"}}) {
    for (int run = 0; run < 150; ++run) {
      std::vector<HostCall> calls;
      if (pick(4) != 0) calls.push_back({HostCall::Kind::kPutString, "\f"});
      for (int i = 0; i < 80; ++i) {
        switch (pick(9)) {
          case 0:
          case 1: {
            std::string text;
            for (int n = pick(14); n > 0; --n) {
              const char choices[] =
                  " \t\x01\x03\x04\x07"
                  "ab\xc4\x1b.";
              text += choices[pick(static_cast<int>(sizeof choices) - 1)];
            }
            calls.push_back({HostCall::Kind::kPrint, text});
            break;
          }
          case 2: {
            int byte = pick(256);
            // A CP437 line gets 0x80-0x9F raw, as the glyph bytes they are; the
            // grid feeds every byte to libvterm as its Latin-1 code point, and
            // libvterm takes U+0080-U+009F as C1 controls (0x9B as CSI), which a
            // CP437 terminal does not. What the host sends is right; only this
            // grid cannot show it, so no such byte goes to a CP437 line here.
            // Every other line gets them: UTF-8 as their glyphs, the other
            // 8-bit set as '?'.
            if (!line.utf8 && line.cp437 && byte >= 0x80 && byte < 0xA0) byte = ' ';
            calls.push_back({HostCall::Kind::kPutChar, {}, pick(3) == 0 ? ' ' : byte});
            break;
          }
          case 3:
          case 4:
            calls.push_back({HostCall::Kind::kSetColor, {}, pick(256)});
            break;
          case 5:
            calls.push_back({HostCall::Kind::kGotoXY, {}, edges[pick(8)], rows[pick(8)]});
            break;
          case 6:
            calls.push_back({HostCall::Kind::kGotoXY, {}, 1 + pick(80), 1 + pick(25)});
            break;
          case 7:
            calls.push_back({HostCall::Kind::kClearEol, {}});
            break;
          default:
            calls.push_back(pick(6) == 0 ? HostCall{HostCall::Kind::kPutString, "\f"}
                                         : HostCall{HostCall::Kind::kWaitKey, {}});
        }
      }
      ASSERT_TRUE(showsTheSame(calls, line.utf8, line.cp437)) << "run " << run << " " << line.name;
    }
  }
}

}  // namespace

}  // namespace door
