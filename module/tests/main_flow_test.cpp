// A visit from the gate to the farewell: start-up failures, arguments, the key loop.
#include <cstring>
#include <string>
#include <vector>

#include "wall_fixture.h"

namespace wall {

namespace {

// Runs whole visits of moduleMain on a virtual host and judges them by the screen, the log lines
// and the files left in the test directory. A test first puts the wall and templates in place and
// queues the caller's keys, then starts the visit, since the script is played back while the
// module runs. An onWait callback looks at the screen or the files when the module waits for a
// key, and can change the wall in between. Case tables take a fresh host for each case, so log
// lines and flags do not carry over, but the cases share one directory.
const char kLevelZeroWarning[] = "Warning: the delete level is 0, so every caller may delete lines";

// One template is enough for the module to start. Tests that need a second one, or none, change
// the file after SetUp.
class MainFlowTest : public WallTest {
 protected:
  void SetUp() override {
    WallTest::SetUp();
    writeTemplates({makeTemplate({0x0E})});
  }
  std::string activityFile() const { return dir + "/USERDOES.1"; }
};

TEST_F(MainFlowTest, CallerWithoutAnsiIsTurnedAwayAndNothingIsWritten) {
  host.user.flags = 0x01;
  visitEndingAtStart();
  EXPECT_EQ(host.rowText(1), "Sorry, Murivex is available in ANSI only.");
  // The in-module flag is not added on this path, unlike in the start-up failures below, where the
  // flags end with it set.
  EXPECT_EQ(host.user.flags, 0x01u);
  EXPECT_TRUE(host.logLines().empty());
  EXPECT_FALSE(std::filesystem::exists(activityFile()));
  EXPECT_FALSE(std::filesystem::exists(wallPath()));
}

TEST_F(MainFlowTest, StartUpFailuresLogTheirReasonPrintOneLineAndEndTheModule) {
  struct Case {
    std::string name;
    std::string modulePath;
    bool removeTemplates;
    std::string message;
    std::string logLine;
  };
  // The padding brings the path to one character over the limit: a directory of 20 characters gets
  // a slash and 55 letters, 76 in all. The subtraction is unsigned, so the directory itself may
  // have at most 75 characters.
  std::string longPath = dir + "/" + std::string(76 - dir.size() - 1, 'w');  // 76 characters
  std::vector<Case> cases = {
      {"no template file", modulePath(), true,
       "Could not locate data file '" + templatePath() + "'",
       "Could not open the template file '" + templatePath() + "': No such file or directory"},
      {"wall file cannot be made", dir + "/missing/WALL", false,
       "Could not locate data file '" + dir + "/missing/WALL.DAT'",
       "Could not create the wall file '" + dir + "/missing/WALL.DAT': No such file or directory"},
      {"path too long", longPath, false,
       "The module's path is longer than 75 characters: move Murivex to a shorter one",
       "The module's path '" + longPath + "': File name too long (76 characters, at most 75)"},
  };
  for (const auto& c : cases) {
    // The templates stay removed for the later cases too. Those still report their own reason,
    // because the path and the wall file are checked before the templates.
    if (c.removeTemplates) std::filesystem::remove(templatePath());
    vhost::VirtualHost fresh;
    fresh.systemDirectory = dir;
    fresh.run(moduleMain, {c.modulePath});
    EXPECT_TRUE(fresh.exitedThroughHost()) << c.name;
    // A message longer than 80 characters runs on to row 2, so both rows are joined before
    // comparing.
    EXPECT_EQ(fresh.rowText(1) + fresh.rowText(2), c.message) << c.name;
    EXPECT_EQ(fresh.logLines(), std::vector<std::string>{c.logLine}) << c.name;
    EXPECT_FALSE(std::filesystem::exists(activityFile())) << c.name;
    EXPECT_EQ(fresh.user.flags, host::kUserFlagAnsi | host::kUserFlagInModule) << c.name;
  }
  // The wall file is opened first, so it exists, empty, when the templates are missing.
  EXPECT_TRUE(std::filesystem::exists(wallPath()));
  EXPECT_EQ(std::filesystem::file_size(wallPath()), 0u);
}

TEST_F(MainFlowTest, OnlyTheFiveCommandKeysDoAnything) {
  writeWall({makeEntry("kept")});
  std::vector<std::string> screens;
  host.onWait = [&](const vhost::VirtualHost& h) {
    screens.push_back(h.rowText(4) + "|" + h.rowText(24));
  };
  // Unknown keys, a cursor key and lower-case r: only r redraws.
  host.type("xZ1\x1b[A ");
  host.type("r");
  host.type("q");
  visit();
  ASSERT_EQ(screens.size(), 2u);  // the first wait, and the one after the redraw
  EXPECT_EQ(screens[0], screens[1]);
  EXPECT_EQ(host.clearCount(), 3);  // the wall on arrival, the redraw, the farewell
  EXPECT_FALSE(host.exitedThroughHost());
  EXPECT_EQ(host.unreadKeys(), 0u);
}

// The wall's own presentation clears the screen: the arrival sends that one
// clear and no other, for every caller pays each on the line (11 bytes, 0.05 s
// at 2400 bps).
TEST_F(MainFlowTest, TheArrivalClearsTheScreenOnce) {
  writeWall({makeEntry("kept")});
  int clearsOnArrival = -1;
  std::string wallRow;
  lookAtWait(1, [&](const vhost::VirtualHost& h) {
    clearsOnArrival = h.clearCount();
    wallRow = h.rowText(4);
  });
  host.type("Q");
  visit();
  EXPECT_EQ(clearsOnArrival, 1);
  EXPECT_EQ(wallRow, "  1. kept");
}

TEST_F(MainFlowTest, EnterAndQLeaveThroughTheFarewell) {
  for (const char* key : {"\r", "Q"}) {
    host.type(key);
    visit();
    EXPECT_EQ(host.rowText(12), std::string(18, ' ') + "Thank you for using Murivex v1.01") << key;
    EXPECT_FALSE(host.exitedThroughHost());
  }
}

TEST_F(MainFlowTest, OptionsSwitchOffTheLogAndTheActivityFile) {
  // The third character of an option counts, in either case: NOLOG and --log both have an L there
  // and stop the log, xxu and --use have a U and stop the activity file.
  struct Case {
    std::vector<std::string> args;
    bool logs;
    bool activity;
    bool warns = false;
  } cases[] = {
      {{}, true, true},
      {{"32000", "NOLOG"}, false, true},
      {{"32000", "xxu"}, true, false},
      {{"32000", "--log", "--use"}, false, false},  // whatever the first two characters are
      {{"32000", "NOACTIVITY"}, true, true},        // the third character decides: A is nothing
      {{"32000", "/L", "/U"}, true, true},          // too short to say anything
      // The first argument is the delete level, never an option: level 0, with
      // the log's warning that every caller may delete.
      {{"NOLOG"}, true, true, true},
  };
  for (const auto& c : cases) {
    // This text is 23 bytes, one more than the 22 the module writes, so the comparison below also
    // fails if the old file is overwritten without being cut short.
    writeFile(activityFile(), "left by another program");
    vhost::VirtualHost fresh;
    fresh.systemDirectory = dir;
    bool activityDuringVisit = false;
    fresh.onWait = [&](const vhost::VirtualHost&) {
      // The length is passed because the nine zero bytes after the 13 characters of text would
      // otherwise end the string early.
      activityDuringVisit =
          readFile(activityFile()) == std::string("Murivex v1.01\0\0\0\0\0\0\0\0\0", 22);
    };
    fresh.type("Q");
    std::vector<std::string> args = c.args;
    // The module path takes the place of argv[0], which makes the first entry of a case the delete
    // level.
    args.insert(args.begin(), modulePath());
    fresh.run(moduleMain, args);
    std::string label = ::testing::PrintToString(c.args);
    if (c.logs) {
      std::vector<std::string> expected = {"Test Caller entered Murivex",
                                           "Test Caller left Murivex"};
      if (c.warns) expected.insert(expected.begin(), kLevelZeroWarning);
      EXPECT_EQ(fresh.logLines(), expected) << label;
    } else {
      EXPECT_TRUE(fresh.logLines().empty()) << label;
    }
    EXPECT_EQ(activityDuringVisit, c.activity) << label;
    // With the file switched off, the other program's file is never touched.
    EXPECT_EQ(std::filesystem::exists(activityFile()), !c.activity) << label;
  }
}

TEST_F(MainFlowTest, CallerGoneAtAnyPromptLeavesWithoutSavingHalfAnEntry) {
  // The keys in typed bring the caller to the named prompt, where the hang-up follows. With "Aa
  // whole line\rme\r" both the text and the signature are complete and only the template is
  // missing, yet the wall must stay as it was.
  struct Case {
    std::string prompt;
    std::string typed;
  } cases[] = {
      {"menu", ""},
      {"line", "A"},
      {"line, half typed", "Ahalf a li"},
      {"signature", "Aa whole line\r"},
      {"template choice", "Aa whole line\rme\r"},
      {"delete number", "D"},
  };
  auto wall = std::vector<board::WallEntry>{makeEntry("one"), makeEntry("two")};
  for (const auto& c : cases) {
    writeWall(wall);
    vhost::VirtualHost fresh;
    fresh.systemDirectory = dir;
    bool activityDuringVisit = false;
    fresh.onWait = [&](const vhost::VirtualHost&) {
      activityDuringVisit = std::filesystem::exists(activityFile());
    };
    fresh.type(c.typed);
    fresh.hangUp();
    fresh.run(moduleMain, {modulePath()});
    // The visit has to end because of the hang-up, not because the module asked for keys the
    // script no longer had.
    EXPECT_FALSE(fresh.scriptRanOut()) << c.prompt;
    EXPECT_EQ(fresh.logLines().back(), "Test Caller left Murivex") << c.prompt;
    EXPECT_TRUE(activityDuringVisit) << c.prompt;
    EXPECT_FALSE(std::filesystem::exists(activityFile())) << c.prompt;
    EXPECT_EQ(readFile(wallPath()), bytesOf(wall)) << c.prompt;
    EXPECT_TRUE(fresh.pauses().empty()) << "no closing screen for nobody: " << c.prompt;
  }
}

TEST_F(MainFlowTest, AddsAndDeletesAreLoggedWhateverTheLogOptions) {
  // The second template makes the answer 2 in the script below a valid choice.
  writeTemplates({makeTemplate({0x0E}), makeTemplate({0x0A})});
  const std::string added = "Test Caller added a line in template 2";
  const std::string deleted = "Test Caller deleted \"old words\" by Alice";
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> log;
  } cases[] = {
      {{}, {"Test Caller entered Murivex", added, deleted, "Test Caller left Murivex"}},
      // The options switch off the arrival and departure lines only.
      {{"32000", "/NL"}, {added, deleted}},
      {{"NOLOG", "/NL"}, {kLevelZeroWarning, added, deleted}},
      {{"0", "/NL"}, {kLevelZeroWarning, added, deleted}},
  };
  for (const auto& c : cases) {
    writeWall({makeEntry("old words", "Alice")});
    vhost::VirtualHost fresh;
    fresh.systemDirectory = dir;
    // The level equals the delete level of 32000 that one case passes, and the line is signed by
    // someone else: reaching the level is enough to delete it.
    fresh.user.level = 32000;
    fresh.type("Anew words\rme\r2\r");  // number 1 is now the new line, 2 the old
    fresh.type("D2\rQ");
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), modulePath());
    fresh.run(moduleMain, args);
    EXPECT_FALSE(fresh.scriptRanOut());
    EXPECT_EQ(fresh.logLines(), c.log) << ::testing::PrintToString(c.args);
    ASSERT_EQ(wallOnDisk().size(), 1u);
    EXPECT_STREQ(wallOnDisk()[0].text, "new words");
  }
}

TEST_F(MainFlowTest, RedrawShowsTheWallFileAsItIsNow) {
  writeWall({makeEntry("one")});
  std::vector<std::string> seen;
  host.onWait = [&](const vhost::VirtualHost& h) {
    // An entry takes two rows, its text and its signature, so the second entry's text is on row 6.
    // The screen is recorded before the file changes, so a change shows up only in the next
    // record, after an R.
    seen.push_back(h.rowText(4) + "|" + h.rowText(6));
    // Between the first screen and R, another node adds a line and then the
    // sysop's tool takes the first one away.
    if (seen.size() == 1) writeWall({makeEntry("one"), makeEntry("from node 2")});
    // The file holds the oldest line first and the screen shows the newest first: "from node 2",
    // stored second, was number 1 on the screen just recorded and keeps that number when "one"
    // goes.
    if (seen.size() == 2) writeWall({makeEntry("from node 2")});
  };
  host.type("RRQ");
  visit();
  EXPECT_EQ(seen, (std::vector<std::string>{"  1. one|", "  1. from node 2|  2. one",
                                            "  1. from node 2|"}));
}

TEST_F(MainFlowTest, NameWithoutTerminatorIsCutAtItsField) {
  // Every byte of the field is filled, so no zero ends the name. The log line must hold exactly
  // the field's 36 characters and nothing from the memory behind it.
  std::memset(host.user.name, 'n', sizeof host.user.name);
  host.type("Q");
  visit();
  ASSERT_EQ(host.logLines().size(), 2u);
  EXPECT_EQ(host.logLines()[0], std::string(36, 'n') + " entered Murivex");
}

}  // namespace

}  // namespace wall
