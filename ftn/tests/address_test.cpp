/*
 * Checks how FTN addresses and a wall's ".NET" settings are read, from text to parsed value or
 * refusal. The address test runs one table through parseFtnAddress and, for accepted rows, back
 * through formatFtnAddress. The settings tests share a fixture that writes text beside a module
 * path in a scratch directory and reads it back with readNetSettings. They start from one good
 * text and append to it or cut lines from it, so a change to that text reaches several tests.
 */
#include "ftn/address.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "ftn/net_settings.h"
#include "testing/scratch_dir.h"

namespace ftn {

TEST(FtnAddress, ReadsBoardsAndPointsAndFormatsThemBack) {
  struct Case {
    const char* text;
    const char* formatted;  // nullptr: refused
  } cases[] = {
      {"21:1/101", "21:1/101"},
      {"21:1/101.1", "21:1/101.1"},
      {"2:5020/0.65535", "2:5020/0.65535"},
      {"21:1/101.0", "21:1/101"},
      {"21:1/101.", nullptr},
      {"21:1/", nullptr},
      {"21:1", nullptr},
      {"0:1/1", nullptr},
      {"21:0/1", nullptr},
      {"21:1/65536", nullptr},
      {"21:01/101", nullptr},
      {" 21:1/101", nullptr},
      {"21:1/101 ", nullptr},
      {"21:1/101@fidonet", nullptr},
      {"-1:1/1", nullptr},
      {"21:1/101.1.2", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    auto address = parseFtnAddress(c.text);
    if (c.formatted == nullptr) {
      EXPECT_FALSE(address) << c.text;
    } else {
      // An ASSERT, since the next line dereferences the optional; a failure here ends the test and
      // leaves the later rows unrun.
      ASSERT_TRUE(address) << c.text;
      EXPECT_EQ(formatFtnAddress(*address), c.formatted);
    }
  }
}

class NetSettingsTest : public ::testing::Test {
 protected:
  // The unnamed stream is destroyed at the end of its statement, which closes the file before it
  // is read. Each call truncates the file, so one test can read several texts in turn.
  NetSettingsRead readWith(const std::string& text) {
    std::ofstream(module_ + ".NET") << text;
    return readNetSettings(module_);
  }
  ScratchDir dir_{"net-settings"};
  // Must stay declared after dir_, whose path it uses while the members are initialized in order.
  std::string module_ = (dir_.path() / "WALL").string();
};

// The leading comment line matters: RefusesWhatWouldMislead looks for a newline before a key, and
// without that line it would not find "address". The last newline lets tests append further lines.
const char kGoodSettings[] =
    "# the wall as a point\n"
    "address = 21:1/101.1\n"
    "board = 21:1/101\n"
    "password = doorB1\n"
    "inbound = /bbs/in\n"
    "outbound = /bbs/out\n"
    "packets = /bbs/pkt\n"
    "origin = The Board\n";

TEST_F(NetSettingsTest, NoFileIsALocalWall) {
  NetSettingsRead read = readNetSettings(module_);
  EXPECT_FALSE(read.present);
  EXPECT_TRUE(read.error.empty());
}

TEST_F(NetSettingsTest, ReadsTheSettingsWithTheirDefaults) {
  NetSettingsRead read = readWith(kGoodSettings);
  ASSERT_TRUE(read.present);
  ASSERT_EQ(read.error, "");
  EXPECT_EQ(formatFtnAddress(read.settings.address), "21:1/101.1");
  EXPECT_EQ(read.settings.password, "doorB1");
  EXPECT_EQ(read.settings.area, "MURIVEX.WALL");
  EXPECT_EQ(read.settings.state, module_ + ".SQLITE");
  EXPECT_EQ(read.settings.mainZone, 21);
  EXPECT_EQ(read.settings.origin, "The Board");
  EXPECT_EQ(read.settings.packets, "/bbs/pkt");
  EXPECT_EQ(read.settings.keepDays, 90);
  EXPECT_EQ(readWith(std::string(kGoodSettings) + "keep = 365\n").settings.keepDays, 365);
  EXPECT_EQ(read.settings.reofferAfter, (std::vector<int64_t>{3600, 86400}));
  // Seconds, minutes and days, parted by a comma or a blank: 90m is 90 * 60 = 5400 and 2d is 2 *
  // 86400 = 172800.
  EXPECT_EQ(readWith(std::string(kGoodSettings) + "reoffer = 30s, 90m 2d\n").settings.reofferAfter,
            (std::vector<int64_t>{30, 5400, 172800}));
  EXPECT_TRUE(
      readWith(std::string(kGoodSettings) + "reoffer = none\n").settings.reofferAfter.empty());
}

TEST_F(NetSettingsTest, RefusesWhatWouldMislead) {
  const char* faults[] = {
      "password = ninechars\n",   // past 8
      "address = 21:1/102.1\n",   // not a point of the board
      "address = 21:1/101\n",     // the board itself
      "inbound = relative/in\n",  // not absolute
      "packets = pkt\n",
      "areas = X\n",         // unknown key
      "board = 21:1/101\n",  // given twice
      "area = TWO WORDS\n",
      "keep = 0\n",  // days: 1 to 36500
      "keep = 36501\n",
      "keep = 9x\n",
      "reoffer = 1d 1h\n",  // rising
      "reoffer = 1h 1h\n",
      "reoffer = 5x\n",
      "reoffer = 90d\n",                         // within keep (90 days)
      "reoffer = 1h 2h 3h 4h 5h 6h 7h 8h 9h\n",  // at most 8
      "reoffer = \n",
  };
  for (const char* fault : faults) {
    std::string text = kGoodSettings;
    std::string key = std::string(fault).substr(0, std::string(fault).find(' '));
    // The fault replaces the good line of its key, or is added.
    auto at = text.find("\n" + key + " =");
    // "board" keeps its good line, so that the added one makes it a duplicate. For other keys, at
    // is the newline before the line; erasing from at + 1 through the line's own newline leaves
    // its neighbours whole.
    if (at != std::string::npos && key != "board") {
      text.erase(at + 1, text.find('\n', at + 1) - at);
    }
    text += fault;
    NetSettingsRead read = readWith(text);
    EXPECT_NE(read.error, "") << fault;
  }
  NetSettingsRead missing = readWith("address = 21:1/101.1\nboard = 21:1/101\n");
  EXPECT_NE(missing.error.find("no 'password'"), std::string::npos) << missing.error;
}

// Written as README shows it: comments after the values, keys in any case.
TEST_F(NetSettingsTest, CommentsAfterValuesAndKeysInAnyCase) {
  NetSettingsRead read = readWith(
      "Address  = 21:1/101.1            # the wall's point address\n"
      "board    = 21:1/101              # its board\n"
      "PASSWORD = doorB1                ; 8 characters at most\n"
      "inbound  = /bbs/in\n"
      "outbound = /bbs/out\n"
      "origin   = \"The #1 Board\"       # quoted: it holds a '#'\n");
  ASSERT_EQ(read.error, "");
  EXPECT_EQ(formatFtnAddress(read.settings.address), "21:1/101.1");
  EXPECT_EQ(read.settings.password, "doorB1");
  EXPECT_EQ(read.settings.origin, "The #1 Board");
}

TEST_F(NetSettingsTest, EveryFaultIsNamedWithItsLine) {
  std::string good = kGoodSettings;
  int first = static_cast<int>(std::count(good.begin(), good.end(), '\n')) + 1;
  auto line = [&](int k) { return "line " + std::to_string(first + k) + ": "; };
  NetSettingsRead read = readWith(good + "adress = 21:1/101.1\nbroken\npassword = x\n");
  // Stops the test before the indexing below could run past a shorter list.
  ASSERT_EQ(read.faults.size(), 3u);
  EXPECT_EQ(board::describeFault(read.faults[0]),
            line(0) + "unknown key 'adress' (did you mean address?)");
  EXPECT_EQ(board::describeFault(read.faults[1]), line(1) + "no '=' in it");
  EXPECT_EQ(board::describeFault(read.faults[2]), line(2) + "'password' given twice");
  // The summary error names the file and carries only the first of the three faults.
  EXPECT_EQ(read.error, "'" + module_ + ".NET' " + line(0) + read.faults[0].text);
}

}  // namespace ftn
