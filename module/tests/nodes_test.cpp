// Several nodes on one wall at once, each a process of its own.
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "board/wall_file.h"
#include "wall_fixture.h"

namespace wall {

namespace {

// A visit that waits a tenth of a second for the lock.
void shortLockWait(host::HostContext& context, int argc, char** argv) {
  VisitSettings settings;
  settings.lockWaitMilliseconds = 100;
  moduleMainWith(context, argc, argv, settings);
}

class NodesTest : public WallTest {
 protected:
  void SetUp() override {
    WallTest::SetUp();
    writeTemplates({makeTemplate({0x0E})});
  }
  // One visit that adds text; gives the first two wall rows after the redraw
  // and the prompt rows.
  std::vector<std::string> addLine(const std::string& text, int node = 1,
                                   host::ModuleMain visitMain = moduleMain) {
    vhost::VirtualHost node_host;
    node_host.systemDirectory = dir;
    node_host.node = static_cast<int16_t>(node);
    std::vector<std::string> after;
    atWait(node_host, 5, [&](const vhost::VirtualHost& h) {
      after = {h.rowText(4), h.rowText(6), promptRowAndBelow(h)};
    });
    node_host.type("A");
    node_host.typeLine(text);
    node_host.type("\r\rQ");
    node_host.run(visitMain, {modulePath()});
    return after;
  }

  static std::string lineOf(const std::string& row) { return row.size() > 5 ? row.substr(5) : ""; }
};

TEST_F(NodesTest, EightNodesAddingAtOnceLoseNoLine) {
  constexpr int kNodes = 8;
  constexpr int kVisits = 30;
  writeWall({makeEntry("seed")});
  std::vector<pid_t> children;
  for (int p = 0; p < kNodes; ++p) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Each line names the line the redraw showed below it: the one before it on the wall.
      std::ofstream trace(dir + "/trace." + std::to_string(p));
      for (int i = 0; i < kVisits; ++i) {
        std::string text = "node " + std::to_string(p) + " line " + std::to_string(i);
        auto rows = addLine(text, p + 1);
        if (rows.size() != 3 || lineOf(rows[0]) != text) _exit(3);
        trace << text << '\t' << lineOf(rows[1]) << '\n';
      }
      trace.close();
      _exit(trace ? 0 : 4);
    }
    children.push_back(pid);
  }
  // While they write, the file always holds whole records.
  std::vector<int> statuses(kNodes, -1);
  int running = kNodes;
  while (running > 0) {
    std::string bytes = readFile(wallPath());
    EXPECT_EQ(bytes.size() % sizeof(board::WallEntry), 0u);
    EXPECT_LE(bytes.size(), 9 * sizeof(board::WallEntry));
    running = 0;
    for (int p = 0; p < kNodes; ++p) {
      if (statuses[p] == -1 && waitpid(children[p], &statuses[p], WNOHANG) == 0) {
        statuses[p] = -1;
        ++running;
      }
    }
    usleep(1000);
  }
  for (int p = 0; p < kNodes; ++p) {
    EXPECT_TRUE(WIFEXITED(statuses[p]) && WEXITSTATUS(statuses[p]) == 0) << "node " << p;
  }

  std::map<std::string, std::string> before;
  for (int p = 0; p < kNodes; ++p) {
    std::ifstream trace(dir + "/trace." + std::to_string(p));
    std::string line;
    int lines = 0;
    while (std::getline(trace, line)) {
      auto tab = line.find('\t');
      before[line.substr(0, tab)] = line.substr(tab + 1);
      ++lines;
    }
    ASSERT_EQ(lines, kVisits) << "node " << p << " did not finish its visits";
  }
  // Following each line to the one before it from the newest on the wall
  // passes every line added, once: no save wiped out another node's line.
  auto wall = wallOnDisk();
  ASSERT_EQ(wall.size(), 9u);
  std::vector<std::string> chain;
  std::set<std::string> seen;
  for (std::string at = wall.back().text; at != "seed"; at = before[at]) {
    ASSERT_TRUE(before.count(at)) << at;
    ASSERT_TRUE(seen.insert(at).second) << "loop at " << at;
    chain.push_back(at);
  }
  EXPECT_EQ(chain.size(), static_cast<std::size_t>(kNodes * kVisits));
  // The file holds the nine newest, oldest first.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(wall[8 - i].text, chain[i]);
}

TEST_F(NodesTest, DeleteKnowsTheEntryByItsRecordWhileAnotherNodeAdds) {
  writeWall({makeEntry("one"), makeEntry("two"), makeEntry("three")});
  vhost::VirtualHost deleter;
  deleter.systemDirectory = dir;
  std::vector<std::string> after;
  int waits = 0;
  deleter.onWait = [&](const vhost::VirtualHost& h) {
    ++waits;
    if (waits == 2) {
      // The caller is typing the number; another node adds a line meanwhile.
      pid_t pid = fork();
      if (pid == 0) _exit(addLine("from node 2", 2).empty() ? 1 : 0);
      int status = 0;
      waitpid(pid, &status, 0);
      EXPECT_EQ(status, 0);
    }
    if (waits == 3) after = {h.rowText(4), h.rowText(6), h.rowText(8), h.rowText(10)};
  };
  deleter.type("D1\rQ");  // number 1 on this caller's screen: "three"
  deleter.run(moduleMain, {modulePath()});
  std::vector<std::string> texts;
  for (const auto& e : wallOnDisk()) texts.emplace_back(e.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"one", "two", "from node 2"}));
  EXPECT_EQ(after, (std::vector<std::string>{"  1. from node 2", "  2. two", "  3. one", ""}));
}

TEST_F(NodesTest, KilledLockHolderLeavesNoStaleLockAndAWholeFile) {
  auto wall = std::vector<board::WallEntry>{makeEntry("old one"), makeEntry("old two")};
  writeWall(wall);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    board::OpenedWall opened = board::WallFile::open(modulePath());
    if (!opened.wallFile) _exit(1);
    opened.wallFile->whileLocked = [] { raise(SIGSTOP); };
    board::Wall mine;
    opened.wallFile->change(
        mine, [](board::Wall& now) { return board::appendEntry(now, makeEntry("never")); });
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
  ASSERT_TRUE(WIFSTOPPED(status));
  // The stopped node holds the lock in the middle of its change.
  int probe = open((wallPath() + ".LCK").c_str(), O_RDWR);
  ASSERT_GE(probe, 0);
  EXPECT_NE(flock(probe, LOCK_EX | LOCK_NB), 0);
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  EXPECT_EQ(flock(probe, LOCK_EX | LOCK_NB), 0) << "the kernel released the dead node's lock";
  flock(probe, LOCK_UN);
  close(probe);
  EXPECT_EQ(readFile(wallPath()), bytesOf(wall));

  auto rows = addLine("saved");
  EXPECT_EQ(rows[0], "  1. saved");
  EXPECT_EQ(wallOnDisk().size(), 3u);
}

TEST_F(NodesTest, LockNotHadShowsTheWallAsItIsWithTheSaveMessage) {
  auto wall = std::vector<board::WallEntry>{makeEntry("one"), makeEntry("two")};
  writeWall(wall);
  int holder = open((wallPath() + ".LCK").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);

  auto rows = addLine("not saved", 1, shortLockWait);
  EXPECT_EQ(rows, (std::vector<std::string>{"  1. two", "  2. one",
                                            "Could not create the grafitti wall file|"}));
  EXPECT_EQ(readFile(wallPath()), bytesOf(wall));

  std::string menuRow;
  lookAtWait(3,
             [&](const vhost::VirtualHost& h) { menuRow = promptRowAndBelow(h) + h.rowText(4); });
  host.type("D1\rQ");
  moduleEntry = shortLockWait;
  visit();
  EXPECT_EQ(menuRow, "Could not create the grafitti wall file|  1. two");
  EXPECT_EQ(readFile(wallPath()), bytesOf(wall));
  EXPECT_NE(host.logLines()[1].find("Another node held the wall's lock"), std::string::npos)
      << host.logLines()[1];
  close(holder);
}

// Two nodes of one caller, with one line a day: both pass the look before
// typing, then save at once. The count under the wall's lock lets one line on.
TEST_F(NodesTest, TwoNodesOfOneCallerKeepTheDayLimit) {
  writeWall({makeEntry("seed")});
  writeFile(modulePath() + ".CFG", "lines-per-day = 1\n");
  std::vector<pid_t> children;
  for (int p = 0; p < 2; ++p) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      vhost::VirtualHost node;
      node.systemDirectory = dir;
      node.node = static_cast<int16_t>(p + 1);
      node.onWait = [&, waits = 0](const vhost::VirtualHost&) mutable {
        // At the line's prompt: past the first look, each waits for the other.
        if (++waits != 2) return;
        std::ofstream(dir + "/ready." + std::to_string(p)).put('x');
        std::string other = dir + "/ready." + std::to_string(1 - p);
        for (int i = 0; i < 500 && !std::filesystem::exists(other); ++i) usleep(10000);
      };
      node.type("A");
      node.typeLine("from node " + std::to_string(p + 1));
      node.type("\r\rQ");
      node.run(moduleMain, {modulePath()});
      bool refused = false;
      for (const auto& line : node.logLines()) {
        refused = refused || line.find("refused Test Caller a line: 1 today") != std::string::npos;
      }
      _exit(refused ? 10 : 0);
    }
    children.push_back(pid);
  }
  int refusals = 0;
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    refusals += WEXITSTATUS(status) == 10;
  }
  EXPECT_EQ(wallOnDisk().size(), 2u);
  EXPECT_EQ(refusals, 1);
  std::string day = readFile(modulePath() + ".DAY");
  EXPECT_NE(day.find("\t1\ttest caller\n"), std::string::npos) << day;
}

}  // namespace

}  // namespace wall
