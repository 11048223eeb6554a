// Files planted in the door's directory, seen by a visit: what the caller is
// told, what the log says, and that the planted file and whatever it points
// at are left as they were.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "wall_fixture.h"

namespace wall {

namespace {

namespace fs = std::filesystem;

// The link tests plant a symbolic link where a visit opens one of its files, then check that the
// file it points to kept its bytes and that the link is still there. The fifo test and the
// first-visits test run on hosts of their own instead of the fixture's.
class PlantedFilesTest : public WallTest {
 protected:
  void SetUp() override {
    WallTest::SetUp();
    writeTemplates({makeTemplate({0x0E})});
  }
  std::string target() const { return dir + "/target"; }
};

TEST_F(PlantedFilesTest, WallLinkToWhatIsNoWallEndsTheStartWithOneLineAndALogEntry) {
  writeFile(target(), "root:x:0:0:root:/root:/bin/sh\n");
  fs::create_symlink(target(), wallPath());
  visitEndingAtStart();
  // The message runs on over two rows, so they are joined to compare it. The caller is told only
  // the wall's path; where the link leads goes to the log.
  EXPECT_EQ(host.rowText(1) + host.rowText(2), "Data file '" + wallPath() + "' is not a wall file");
  ASSERT_EQ(host.logLines().size(), 1u);
  EXPECT_NE(host.logLines()[0].find("links to '" + target() + "'"), std::string::npos)
      << host.logLines()[0];
  EXPECT_EQ(readFile(target()), "root:x:0:0:root:/root:/bin/sh\n");
  EXPECT_TRUE(fs::is_symlink(wallPath()));
}

TEST_F(PlantedFilesTest, FifosAsDataFilesNeverHoldTheStart) {
  struct Case {
    std::string fifo;
    std::string line;
    std::string log;
  } cases[] = {
      {wallPath(), "Data file '" + wallPath() + "' is not a wall file",
       "The wall file '" + wallPath() + "' is not a regular file"},
      {templatePath(), "Could not locate data file '" + templatePath() + "'",
       "The template file '" + templatePath() + "' is not a regular file"},
  };
  for (const auto& c : cases) {
    fs::remove(wallPath());
    writeTemplates({makeTemplate({0x0E})});
    fs::remove(c.fifo);
    // Opening a fifo to read normally waits for a writer, and none comes here, so a visit that did
    // so would hang the test. mkfifo fails on a taken name, hence the remove before it.
    ASSERT_EQ(mkfifo(c.fifo.c_str(), 0666), 0);
    // A fresh host for each case, so that the screen and the log hold this case's message alone.
    vhost::VirtualHost fresh;
    fresh.systemDirectory = dir;
    fresh.run(moduleMain, {modulePath()});
    EXPECT_TRUE(fresh.exitedThroughHost()) << c.fifo;
    EXPECT_EQ(fresh.rowText(1) + fresh.rowText(2), c.line);
    EXPECT_EQ(fresh.logLines(), std::vector<std::string>{c.log});
    fs::remove(c.fifo);
  }
}

TEST_F(PlantedFilesTest, ActivityFileLinkIsLoggedAndNotFollowed) {
  writeFile(target(), "precious");
  fs::create_symlink(target(), dir + "/USERDOES.1");
  host.type("Q");
  visit();
  EXPECT_EQ(readFile(target()), "precious");
  EXPECT_TRUE(fs::is_symlink(dir + "/USERDOES.1"));  // not ours to remove
  ASSERT_EQ(host.logLines().size(), 3u);
  // The ending is the system's text for ELOOP, which open gives for a link it is told not to
  // follow. The visit still carries on to its closing screen.
  EXPECT_EQ(host.logLines()[1], "Could not write the activity file '" + dir +
                                    "/USERDOES.1': Too many levels of symbolic links");
  EXPECT_EQ(host.rowText(12), std::string(18, ' ') + "Thank you for using Murivex v1.01");
}

TEST_F(PlantedFilesTest, FirstVisitsStartedTogetherWriteTheStarterOnce) {
  // Sixteen nodes on a missing wall, released at once, for several rounds.
  constexpr int kNodes = 16;
  // One round may miss the race, so it is run fifty times, each from a missing wall.
  constexpr int kRounds = 50;
  for (int round = 0; round < kRounds; ++round) {
    fs::remove(wallPath());
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> children;
    for (int n = 0; n < kNodes; ++n) {
      pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        // Each child must close its own copy of the write end. A read sees the end of the pipe
        // only when no process holds that end open, so one copy left would keep the children
        // waiting.
        close(gate[1]);
        char go;
        if (read(gate[0], &go, 1) < 0) _exit(3);
        vhost::VirtualHost node;
        node.systemDirectory = dir;
        node.node = static_cast<int16_t>(n + 1);
        node.type("Q");
        node.run(moduleMain, {modulePath()});
        // 1 stands for a visit that ended at its start or wanted more keys than the one Q.
        _exit(node.exitedThroughHost() || node.scriptRanOut() ? 1 : 0);
      }
      children.push_back(pid);
    }
    close(gate[0]);
    close(gate[1]);  // every child's read returns at once
    for (pid_t pid : children) {
      int status = 0;
      waitpid(pid, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    ASSERT_EQ(readFile(wallPath()).size(), sizeof(board::WallEntry)) << "round " << round;
  }
}

TEST_F(PlantedFilesTest, PosterFileLinkIsNeverWrittenThroughAndTheLineIsSaved) {
  writeFile(target(), "keep me\n");
  std::string posters = wallPath() + ".WHO";
  fs::create_symlink(target(), posters);
  // After the text, the two bare returns answer the name and the template, and Q leaves.
  host.type("Ahello\r\r\rQ");
  visit();
  EXPECT_EQ(wallOnDisk().back().text, std::string("hello"));
  EXPECT_EQ(readFile(target()), "keep me\n");
  EXPECT_TRUE(fs::is_symlink(posters));
  const auto& log = host.logLines();
  EXPECT_NE(
      std::find(log.begin(), log.end(),
                "Who posted the wall's lines is not kept: '" + posters + "' is a symbolic link"),
      log.end());
}

}  // namespace

}  // namespace wall
