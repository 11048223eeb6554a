// The wall file across visits and the A and D commands, checked in the file's
// bytes and on the screen.
#include "board/wall_file.h"

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "board/posters.h"
#include "wall_fixture.h"

namespace wall {

namespace {

const char kStarterText[] = "AAAAAAAACK! You brute! Knock before entering a ladies room!";

std::vector<board::WallEntry> numbered(int count) {
  std::vector<board::WallEntry> out;
  for (int i = 1; i <= count; ++i) out.push_back(makeEntry("line " + std::to_string(i)));
  return out;
}

std::vector<std::string> textsOf(const std::vector<board::WallEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.emplace_back(e.text);
  return out;
}

class WallFileTest : public WallTest {
 protected:
  void SetUp() override {
    WallTest::SetUp();
    writeTemplates({makeTemplate({0x0E}), makeTemplate({0x0A})});
  }
  // The number of entries shown on the first screen of a visit.
  int entriesShown() {
    int shown = -1;
    host.onWait = [&](const vhost::VirtualHost& h) {
      if (shown >= 0) return;
      shown = 0;
      for (int k = 1; k <= 9; ++k) shown += h.rowText(2 * k + 2).empty() ? 0 : 1;
    };
    host.type("Q");
    visit();
    host.onWait = nullptr;
    return shown;
  }
};

TEST_F(WallFileTest, WallWithoutWholeRecordGetsTheStarter) {
  // Missing, empty, or stray bytes that hold no record: the starter, alone in the file.
  for (int stray : {-1, 0, 1, 111}) {
    std::filesystem::remove(wallPath());
    if (stray >= 0) writeFile(wallPath(), std::string(static_cast<std::size_t>(stray), 'x'));
    std::time_t before = std::time(nullptr);
    EXPECT_EQ(entriesShown(), 1) << stray;
    auto disk = wallOnDisk();
    ASSERT_EQ(readFile(wallPath()).size(), 112u) << stray;
    EXPECT_STREQ(disk[0].text, kStarterText);
    EXPECT_STREQ(disk[0].author, "Screetching Witch");
    EXPECT_GE(board::entryTime(disk[0]), before);
  }
}

TEST_F(WallFileTest, LoadsWholeRecordsUpToNine) {
  struct Case {
    int records;
    int strayBytes;
    int shown;
  } cases[] = {{3, 50, 3}, {9, 0, 9}, {12, 0, 9}, {1, 0, 1}};
  for (const auto& c : cases) {
    writeFile(wallPath(), bytesOf(numbered(c.records)) + std::string(c.strayBytes, 'z'));
    EXPECT_EQ(entriesShown(), c.shown) << c.records << " records + " << c.strayBytes;
    // Loading never writes: the file is as it was.
    EXPECT_EQ(readFile(wallPath()).size(), c.records * 112u + c.strayBytes);
  }
}

TEST_F(WallFileTest, AddingPutsTheLineFirstAndTheOldestFallsOffAFullWall) {
  struct Case {
    int before;
    int after;
  } cases[] = {{8, 9}, {9, 9}, {12, 9}};
  for (const auto& c : cases) {
    writeWall(numbered(c.before));
    host.type("A");
    host.typeLine("fresh words");
    host.typeLine("Bob");
    host.typeLine("2");
    std::string firstRow;
    // The wall after the add.
    lookAtWait(5, [&](const vhost::VirtualHost& h) { firstRow = h.rowText(4); });
    host.type("Q");
    visit();
    auto disk = wallOnDisk();
    ASSERT_EQ(disk.size(), static_cast<std::size_t>(c.after)) << c.before;
    EXPECT_STREQ(disk.back().text, "fresh words");
    EXPECT_STREQ(disk.back().author, "Bob");
    EXPECT_EQ(disk.back().templateIndex, 1);
    int firstKept = std::min(c.before, 9) - (c.after - 1);  // 0-based
    EXPECT_STREQ(disk.front().text, ("line " + std::to_string(firstKept + 1)).c_str());
    EXPECT_EQ(firstRow, "  1. fresh words");
  }
}

TEST_F(WallFileTest, NothingTypedLeavesAFullWallAsItWas) {
  auto wall = numbered(9);
  writeWall(wall);
  host.type("A\r");
  std::string menuAfter;
  lookAtWait(3, [&](const vhost::VirtualHost& h) { menuAfter = h.rowText(24); });
  host.type("Q");
  visit();
  EXPECT_EQ(readFile(wallPath()), bytesOf(wall));
  EXPECT_EQ(menuAfter.substr(0, 5), " [A] ");
}

TEST_F(WallFileTest, SignatureIsStoredWholeOrAnonymous) {
  for (std::string signature : {std::string(35, 's'), std::string()}) {
    writeWall({});
    host.type("A");
    host.typeLine("x");
    host.typeLine(signature + "overflow");  // input stops at 35 characters
    host.typeLine("");
    host.type("Q");
    visit();
    auto disk = wallOnDisk();
    std::string expected = signature.empty() ? "overflow" : signature;
    EXPECT_STREQ(disk.back().author, expected.c_str());
  }
  writeWall({});
  host.type("Ax\r\r\rQ");
  visit();
  EXPECT_STREQ(wallOnDisk().back().author, "Anonymous");
}

// The record keeps only the signature; who posted is kept beside the wall,
// for the lines the wall holds and no others.
TEST_F(WallFileTest, WhoPostedIsKeptBesideTheWallForTheLinesOnIt) {
  writeWall({makeEntry("there before")});
  host.type("Ax\r\r\rQ");  // no signature
  visit();
  ASSERT_EQ(readFile(wallPath()).size(), 2 * sizeof(board::WallEntry));
  board::OpenedWall opened = board::WallFile::open(modulePath());
  ASSERT_TRUE(opened.wallFile);
  board::Wall wall;
  ASSERT_TRUE(opened.wallFile->load(wall).ok);
  EXPECT_STREQ(wall.wallEntries[1].author, "Anonymous");
  EXPECT_EQ(opened.wallFile->postersOf(wall), (std::vector<std::string>{"", "Test Caller"}));

  host.type("D1\rQ");
  visit();
  const auto& log = host.logLines();
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "Test Caller deleted \"x\" by Anonymous (posted by Test Caller)"),
            log.end());
  board::PostersRead kept = board::readPosters(wallPath() + ".WHO");
  EXPECT_TRUE(kept.exists);
  EXPECT_TRUE(kept.posters.empty());
}

TEST_F(WallFileTest, TemplateChoiceIsBroughtIntoTheTable) {
  std::vector<templates::ColorTemplate> eighteen(18, makeTemplate({0x0E}));
  struct Case {
    int templates;
    std::string answer;
    int index;
  } cases[] = {
      {2, "", 0},     {2, "0", 0},    {2, "2", 1},    {2, "3", 0},    {2, "257", 0},
      {18, "18", 17}, {18, "258", 1}, {18, "130", 0}, {18, "1x5", 14} /* digits only: 15 */};
  for (const auto& c : cases) {
    writeTemplates(
        std::vector<templates::ColorTemplate>(eighteen.begin(), eighteen.begin() + c.templates));
    writeWall({});
    host.type("Aline\r\r");
    host.typeLine(c.answer);
    host.type("Q");
    visit();
    EXPECT_EQ(wallOnDisk().back().templateIndex, c.index) << c.templates << " / " << c.answer;
  }
}

TEST_F(WallFileTest, DeletingRemovesTheNumberedEntryAndKeepsTheOrder) {
  struct Case {
    std::string answer;
    std::vector<std::string> left;
  } cases[] = {
      {"1", {"line 1", "line 2", "line 3"}},  // the newest
      {"4", {"line 2", "line 3", "line 4"}},  // the oldest
      {"2", {"line 1", "line 2", "line 4"}},
      {"0", {"line 1", "line 2", "line 3", "line 4"}},  // out of range: nothing
      {"", {"line 1", "line 2", "line 3", "line 4"}},
      {"5", {"line 1", "line 2", "line 3", "line 4"}},
  };
  for (const auto& c : cases) {
    writeWall(numbered(4));
    host.type("D");
    host.typeLine(c.answer);
    host.type("Q");
    visit();
    EXPECT_EQ(textsOf(wallOnDisk()), c.left) << "answer '" << c.answer << "'";
  }
}

TEST_F(WallFileTest, DeletingTheOnlyEntrySavesAnEmptyFileAndTheStarterReturns) {
  writeWall(numbered(1));
  host.type("D1\rQ");
  visit();
  EXPECT_EQ(readFile(wallPath()).size(), 0u);
  EXPECT_EQ(entriesShown(), 1);
  EXPECT_STREQ(wallOnDisk()[0].text, kStarterText);
}

TEST_F(WallFileTest, CallersBelowTheLevelCannotDelete) {
  struct Case {
    uint16_t level;
    std::vector<std::string> args;
    bool deletes;
  } cases[] = {
      {31999, {}, false},    {32000, {}, true},    {65535, {}, true},
      {100, {"101"}, false}, {101, {"101"}, true}, {65534, {"-1"}, false},
      {65535, {"-1"}, true}, {0, {"/L"}, true},  // not a number: level 0, everyone deletes
      {0, {"65536"}, true},                      // low 16 bits: 0
  };
  for (const auto& c : cases) {
    auto wall = numbered(2);
    writeWall(wall);
    host.user.level = c.level;
    std::string promptRow;
    host.onWait = [&](const vhost::VirtualHost& h) {
      if (promptRow.empty())
        promptRow = "seen";
      else if (promptRow == "seen")
        promptRow = h.rowText(24);
    };
    host.type("D");
    host.typeLine(c.deletes ? "1" : "");
    host.type("Q");
    visit(c.args);
    EXPECT_EQ(wallOnDisk().size(), c.deletes ? 1u : 2u) << c.level;
    if (c.deletes) {
      EXPECT_EQ(promptRow, "Which one do you want to delete:");
    }
  }
}

TEST_F(WallFileTest, FailedSaveShowsTheWallAsTheFileHoldsItAndSaysSoOnThePromptRow) {
  // A lock that cannot be taken: its name is a directory.
  std::filesystem::create_directory(wallPath() + ".LCK");
  struct Case {
    std::string keys;
    int waitAfter;
    std::string logLine;
  } cases[] = {
      {"Anot saved\r\r\r", 5, "Test Caller's line was not saved: Could not open the wall's lock"},
      {"D1\r", 3, "Test Caller's deletion was not saved: Could not open the wall's lock"},
  };
  for (const auto& c : cases) {
    auto wall = numbered(2);
    writeWall(wall);
    std::vector<std::string> after;
    lookAtWait(c.waitAfter, [&](const vhost::VirtualHost& h) {
      after = {h.rowText(4), h.rowText(6), promptRowAndBelow(h)};
    });
    host.type(c.keys + "Q");
    visit();
    // The caller's change is not on the wall, since it is not in the file.
    EXPECT_EQ(after, (std::vector<std::string>{"  1. line 2", "  2. line 1",
                                               "Could not create the grafitti wall file|"}))
        << c.keys;
    EXPECT_EQ(readFile(wallPath()), bytesOf(wall));
    // Between the arrival and the departure, one line with the reason.
    const auto& log = host.logLines();
    ASSERT_GE(log.size(), 3u);
    const std::string& reason = log[log.size() - 2];
    EXPECT_EQ(reason.rfind(c.logLine, 0), 0u) << reason;
    EXPECT_NE(reason.find(wallPath() + ".LCK': Is a directory"), std::string::npos) << reason;
  }
}

TEST_F(WallFileTest, WriteFailureLeavesThePreviousWallWhole) {
  auto wall = numbered(5);
  writeWall(wall);
  // Room for two records only: the third write fails as on a full disk. The
  // hosts ignore SIGXFSZ, so that a write past the limit fails instead of
  // killing the process; this test process, as the host, does the same.
  signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  std::string menuRow;
  int waits = 0;
  host.onWait = [&](const vhost::VirtualHost& h) {
    if (++waits == 1) {
      rlimit small = old;
      small.rlim_cur = 2 * sizeof(board::WallEntry);
      setrlimit(RLIMIT_FSIZE, &small);
    }
    if (waits == 3) menuRow = promptRowAndBelow(h) + "|" + h.rowText(4);
  };
  host.type("D1\rQ");
  visit();
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(menuRow, "File IO error writing record '2'||  1. line 5");
  EXPECT_EQ(readFile(wallPath()), bytesOf(wall));
  // Nothing of the failed save is left beside it.
  std::vector<std::string> names;
  for (const auto& f : std::filesystem::directory_iterator(dir)) {
    names.push_back(f.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  // The wall, its lock and the templates; the activity file is gone after the visit.
  EXPECT_EQ(names, (std::vector<std::string>{"WALL.DAT", "WALL.DAT.LCK", "WALL.DEF"}));
}

}  // namespace

}  // namespace wall
