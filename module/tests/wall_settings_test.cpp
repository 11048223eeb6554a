// The wall's settings file in a visit: the exports rewritten after each saved
// change, and the moderation rules at the A command, each refusal on the
// prompt row and in the log.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "wall_fixture.h"

namespace wall {

namespace {

class WallSettingsTest : public WallTest {
 protected:
  void SetUp() override {
    WallTest::SetUp();
    writeTemplates(
        {makeTemplate({0x0B}), makeTemplate({0x0C, 0x0E})});  // one colour first: texts stay whole
    writeWall({makeEntry("A line already there", "Old")});
  }
  void settings(const std::string& text) { writeFile(modulePath() + ".CFG", text); }
  // A, the line, a signature, template 1.
  void typeAdd(const std::string& line) {
    host.type("A");
    host.typeLine(line);
    host.typeLine("Sig");
    host.typeLine("1");
  }
  // Whether a log line holds text, from the fromth line on.
  bool logged(const std::string& text, std::size_t from = 0) const {
    const auto& lines = host.logLines();
    return std::any_of(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
  }
};

TEST_F(WallSettingsTest, ExportsFollowEverySavedChange) {
  settings("export = wall.ans\nexport = web/wall.html\nexport = nowhere/wall.json\n");
  std::filesystem::create_directory(dir + "/web");
  typeAdd("Fresh from the caller");
  host.type("Q");
  visit();
  std::string ans = readFile(dir + "/wall.ans");
  EXPECT_NE(ans.find("Fresh from the caller"), std::string::npos);
  EXPECT_EQ(ans.substr(ans.size() - 128, 7), "SAUCE00");
  EXPECT_NE(readFile(dir + "/web/wall.html").find("A line already there"), std::string::npos);
  // A directory that is not there: logged, and the visit went on to the end.
  EXPECT_TRUE(logged("Export failed: " + dir + "/nowhere/wall.json: No such file or directory"));
  EXPECT_TRUE(logged("left Murivex"));
}

TEST_F(WallSettingsTest, NoSettingsFileNoExportNoRule) {
  for (int i = 0; i < 3; ++i) typeAdd("line " + std::to_string(i));
  host.type("Q");
  visit();
  EXPECT_EQ(wallOnDisk().size(), 4u);
  EXPECT_FALSE(logged("refused"));
}

TEST_F(WallSettingsTest, LinesPerVisit) {
  settings("lines-per-visit = 1\n");
  typeAdd("the one line");
  host.type("A");  // refused before a line is asked for
  lookAtWait(6, [](const vhost::VirtualHost& h) {
    EXPECT_EQ(h.rowText(24), "That makes 1 line this visit, the most this wall takes.");
  });
  host.type("Q");
  visit();
  EXPECT_EQ(wallOnDisk().size(), 2u);
  EXPECT_TRUE(logged("refused Test Caller a line: 1 this visit (lines-per-visit = 1)"));
}

TEST_F(WallSettingsTest, LinesPerDayCountAcrossVisits) {
  settings("lines-per-day = 2\n");
  typeAdd("first");
  host.type("Q");
  visit();
  typeAdd("second");
  host.type("A");
  lookAtWait(6, [](const vhost::VirtualHost& h) {
    EXPECT_EQ(h.rowText(24),
              "That makes 2 lines today, the most this wall takes. Come back tomorrow!");
  });
  host.type("Q");
  visit();
  EXPECT_EQ(wallOnDisk().size(), 3u);
  EXPECT_TRUE(logged("refused Test Caller a line: 2 today (lines-per-day = 2)"));
}

TEST_F(WallSettingsTest, ReadOnlyCallerAndRefusedLine) {
  settings("read-only = test caller\n");
  host.type("A");
  lookAtWait(2, [](const vhost::VirtualHost& h) {
    EXPECT_EQ(h.rowText(24), "Sorry, you may read this wall but not write on it.");
  });
  host.type("Q");
  visit();
  EXPECT_TRUE(logged("refused Test Caller a line: read-only"));

  settings("refuse = casino*\nrefuse-message = No adverts, please.\n");
  host.type("A");
  host.typeLine("Best CASINOS in town");  // refused once typed: no signature asked
  lookAtWait(3,
             [](const vhost::VirtualHost& h) { EXPECT_EQ(h.rowText(24), "No adverts, please."); });
  host.type("Q");
  visit();
  EXPECT_EQ(wallOnDisk().size(), 1u);
  EXPECT_TRUE(
      logged("refused a line of Test Caller (matches \"casino*\"): \"Best CASINOS in town\""));
}

TEST_F(WallSettingsTest, SignatureMeetsTheRefusePatterns) {
  settings("refuse = http://*\n");
  host.type("A");
  host.typeLine("hi");
  host.typeLine("http://spam.example");  // refused once typed: no template asked
  lookAtWait(4, [](const vhost::VirtualHost& h) {
    EXPECT_EQ(h.rowText(24), "Sorry, that line is not allowed on this wall.");
  });
  host.type("Q");
  visit();
  EXPECT_EQ(wallOnDisk().size(), 1u);
  EXPECT_TRUE(
      logged("refused a line of Test Caller (the signature matches \"http://*\"): \"hi\" signed "
             "\"http://spam.example\""));
}

// A UTF-8 caller's no-break spaces are stored as 0xFF: the line still meets
// the patterns as the words it shows.
TEST_F(WallSettingsTest, NoBreakSpacesInTheLineGetNoLinePastThePatterns) {
  settings("refuse = casino\nrefuse = \"free chips\"\n");
  host.type("A");
  host.typeLine(
      "Cheap\xFF"
      "casino\xFF"
      "here");
  lookAtWait(3, [](const vhost::VirtualHost& h) {
    EXPECT_EQ(h.rowText(24), "Sorry, that line is not allowed on this wall.");
  });
  host.type("A");
  host.typeLine(
      "free\xFF"
      "chips!");
  host.type("Q");
  visit();
  EXPECT_EQ(wallOnDisk().size(), 1u);
  EXPECT_TRUE(
      logged("refused a line of Test Caller (matches \"casino\"): \"Cheap\xFF"
             "casino"));
  EXPECT_TRUE(
      logged("(matches \"free chips\"): \"free\xFF"
             "chips!\""));
}

// No signature is stored as "Anonymous", and that is the name the patterns meet.
TEST_F(WallSettingsTest, AnEmptySignatureMeetsThePatternsAsTheNameItIsStoredAs) {
  settings("refuse = anonymous\n");
  host.type("A");
  host.typeLine("hi");
  host.typeLine("");
  lookAtWait(4, [](const vhost::VirtualHost& h) {
    EXPECT_EQ(h.rowText(24), "Sorry, that line is not allowed on this wall.");
  });
  typeAdd("signed");
  host.type("Q");
  visit();
  auto disk = wallOnDisk();
  ASSERT_EQ(disk.size(), 2u);
  EXPECT_STREQ(disk.back().author, "Sig");
  EXPECT_TRUE(
      logged("refused a line of Test Caller (the signature matches \"anonymous\"): \"hi\" "
             "signed \"Anonymous\""));
}

// A day's counts file that cannot be kept is no way round the limit: the
// caller is refused before typing, and the log names the cause.
TEST_F(WallSettingsTest, DayCountsThatAreNoRegularFileRefuseTheLine) {
  std::string day = modulePath() + ".DAY";
  struct Case {
    const char* what;
    std::function<void()> plant;
    std::string cause;
  } cases[] = {
      {"link", [&] { symlink((dir + "/elsewhere").c_str(), day.c_str()); },
       "'" + day + "' is a symbolic link"},
      {"FIFO", [&] { mkfifo(day.c_str(), 0644); }, "'" + day + "' is not a regular file"},
      {"directory", [&] { std::filesystem::create_directory(day); },
       "'" + day + "' is not a regular file"},
  };
  settings("lines-per-day = 5\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(day);
    c.plant();
    std::size_t from = host.logLines().size();
    host.type("A");
    lookAtWait(2, [](const vhost::VirtualHost& h) {
      EXPECT_EQ(h.rowText(24), "Sorry, the wall takes no line just now.");
    });
    host.type("Q");
    visit();
    EXPECT_EQ(wallOnDisk().size(), 1u);
    EXPECT_TRUE(
        logged("refused Test Caller a line: lines-per-day cannot be kept: " + c.cause, from));
  }
  EXPECT_FALSE(std::filesystem::exists(dir + "/elsewhere"));
}

// The mistakes a sysop makes by hand: a wrong value after a good one, a key in
// another case, a comment after a value, a misspelt key. What is wrong is
// logged by line and changes nothing; the rest holds.
TEST_F(WallSettingsTest, MistakesInTheFileLeaveTheGoodLinesInForce) {
  settings(
      "lines-per-visit = 2\n"
      "lines-per-visit = lots\n"
      "Refuse = casino   # spam\n"
      "readonly = Somebody\n");
  host.type("A");
  host.typeLine("win at the casino");
  typeAdd("one");
  typeAdd("two");
  host.type("A");
  host.type("Q");
  visit();
  EXPECT_EQ(wallOnDisk().size(), 3u);
  EXPECT_TRUE(logged("refused a line of Test Caller (matches \"casino\")"));
  EXPECT_TRUE(logged("refused Test Caller a line: 2 this visit (lines-per-visit = 2)"));
  EXPECT_TRUE(logged("line 2: lines-per-visit = lots: no number from 0 to 1000; left off"));
  EXPECT_TRUE(logged("line 4: unknown key 'readonly' (did you mean read-only?)"));
}

}  // namespace

}  // namespace wall
