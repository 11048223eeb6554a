// The closing effects, frame by frame: each pause is a moment the caller sees.
#include "module/closing.h"

#include <string>
#include <vector>

#include "host/host.h"
#include "module/screens.h"
#include "wall_fixture.h"

namespace wall {

namespace {

// 33 characters long, so from column 19 it fills columns 19 to 51.
const std::string kFarewell = "Thank you for using Murivex v1.01";

class ClosingTest : public ::testing::Test {
 protected:
  vhost::VirtualHost host;
  host::HostContext context = host.context();
};

TEST_F(ClosingTest, FarewellFlashesInFivePassesAndEndsDarkGrey) {
  std::vector<uint8_t> passes;
  host.onPause = [&](const vhost::VirtualHost& h, int32_t) {
    // The text's first cell stands for the whole line: sampled at each pause, it gives one colour
    // per pass.
    passes.push_back(h.cell(19, 12).attribute);
  };
  // At 96000 the sweep stays off, so the five flash pauses are the only ones recorded.
  context.lineSpeed = 96000;
  showClosingScreen(context);
  EXPECT_EQ(passes, (std::vector<uint8_t>{0x08, 0x07, 0x0F, 0x07, 0x08}));
  EXPECT_EQ(host.pauses(), std::vector<int32_t>(5, 145));
  EXPECT_EQ(host.text(19, 12, 33), kFarewell);
  for (int c = 19; c < 19 + 33; ++c) EXPECT_EQ(host.cell(c, 12).attribute, 0x08);
}

TEST_F(ClosingTest, SweepPlaysOnlyAboveTheLineSpeedGate) {
  // The gate is strict: 96000 stays out, 96001 passes. Negative speeds count as slow, so the
  // comparison must be signed.
  struct Case {
    int32_t lineSpeed;
    bool sweeps;
  } cases[] = {{96000, false}, {96001, true}, {131072, true}, {-1, false}, {INT32_MIN, false}};
  for (const auto& c : cases) {
    vhost::VirtualHost fresh;
    fresh.lineSpeed = c.lineSpeed;
    host::HostContext onFresh = fresh.context();
    showClosingScreen(onFresh);
    bool swept = fresh.rowText(23) == std::string(7, ' ') + std::string(board::makersNotice);
    EXPECT_EQ(swept, c.sweeps) << c.lineSpeed;
    // The farewell alone takes five pauses; more means the sweep ran.
    EXPECT_EQ(fresh.pauses().size() > 5, c.sweeps) << c.lineSpeed;
  }
}

TEST_F(ClosingTest, GlowMovesRightAndLeavesEveryCharacterDarkGrey) {
  std::vector<std::vector<uint8_t>> frames;
  host.onPause = [&](const vhost::VirtualHost& h, int32_t ms) {
    EXPECT_EQ(ms, 5);
    std::vector<uint8_t> frame;
    for (int c = 8; c < 13; ++c) frame.push_back(h.cell(c, 23).attribute);
    frames.push_back(frame);
  };
  sweepText(context, "abcde", 8, 23, kSweepPause);
  // Step i writes i, i-1, i-2, i-3 right to left; shown after each step's last write.
  ASSERT_EQ(frames.size(), 8u);
  // Five characters give two steps, i = 3 and i = 4, with a pause after each of their four writes,
  // hence eight frames. frames[3] ends the first step and frames[7] the second, the glow one
  // column further right.
  EXPECT_EQ(frames[3], (std::vector<uint8_t>{0x08, 0x07, 0x0F, 0x07, 0x08}));
  EXPECT_EQ(frames[7], (std::vector<uint8_t>{0x08, 0x08, 0x07, 0x0F, 0x07}));
  EXPECT_EQ(host.text(8, 23, 5), "abcde");
  // The last frame still has the glow on three characters, so they turn dark grey only after the
  // final pause.
  for (int c = 8; c < 13; ++c) EXPECT_EQ(host.cell(c, 23).attribute, 0x08);
}

// A step needs four characters, so a shorter text gets no pause, yet it is still written in dark
// grey.
TEST_F(ClosingTest, ShortTextsShowNoGlow) {
  for (const char* text : {"abc", "ab", ""}) {
    vhost::VirtualHost fresh;
    host::HostContext onFresh = fresh.context();
    sweepText(onFresh, text, 8, 23, kSweepPause);
    EXPECT_TRUE(fresh.pauses().empty()) << text;
    EXPECT_EQ(fresh.rowText(23), std::string(text[0] ? 7 : 0, ' ') + text);
    if (text[0] != '\0') {
      EXPECT_EQ(fresh.cell(8, 23).attribute, 0x08);
    }
  }
}

}  // namespace

}  // namespace wall
