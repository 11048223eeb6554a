// Faults from outside: a full disk, a killed writer, a read-only directory.
// Whatever happens, what was saved before is still there, whole.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "board/wall_file.h"
#include "wall_fixture.h"

namespace wall {

namespace {

std::vector<board::WallEntry> wallOf(const std::string& word, int count) {
  std::vector<board::WallEntry> out;
  for (int i = 0; i < count; ++i) out.push_back(makeEntry(word + " " + std::to_string(i)));
  return out;
}

class FaultsTest : public WallTest {
 protected:
  void SetUp() override {
    WallTest::SetUp();
    writeTemplates({makeTemplate({0x0E})});
  }
  void TearDown() override {
    if (mounted_) umount2(dir.c_str(), MNT_DETACH);
    chmod(dir.c_str(), 0700);
    WallTest::TearDown();
  }

  // Runs what in a child process as a user without root's powers (nobody,
  // when this is root), since a directory's or a file's permissions bind only
  // such a user; gives what it reported, or how the child ended.
  std::string asAnotherUser(const std::function<std::string()>& what) {
    int report[2];
    if (pipe(report) != 0) return "no pipe";
    pid_t pid = fork();
    if (pid < 0) return "no child";
    if (pid == 0) {
      close(report[0]);
      if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
      std::string seen = what();
      if (write(report[1], seen.data(), seen.size()) < 0) _exit(3);
      _exit(0);
    }
    close(report[1]);
    std::string seen;
    char buffer[512];
    for (ssize_t got; (got = read(report[0], buffer, sizeof buffer)) > 0;)
      seen.append(buffer, static_cast<std::size_t>(got));
    close(report[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      return "the child ended with status " + std::to_string(status);
    return seen;
  }

  // Puts a file system of the given size over the test directory; false where
  // this process may not mount one.
  bool mountSmallFileSystem(int kilobytes) {
    std::string options = "size=" + std::to_string(kilobytes) + "k";
    mounted_ = mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) == 0;
    return mounted_;
  }

  // Fills the file system up to its last byte.
  void fillUp() {
    int fd = open((dir + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
    std::string block(4096, 'f');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    while (write(fd, "f", 1) > 0) {
    }
    close(fd);
  }

  bool mounted_ = false;
};

TEST_F(FaultsTest, FullDiskKeepsThePreviousWallAndSaysSo) {
  if (!mountSmallFileSystem(64)) GTEST_SKIP() << "no permission to mount a small file system";
  // The new file system hides the template file SetUp wrote.
  writeTemplates({makeTemplate({0x0E})});
  auto wall = wallOf("saved", 9);
  writeWall(wall);
  fillUp();
  std::string menuRow;
  lookAtWait(3, [&](const vhost::VirtualHost& h) { menuRow = promptRowAndBelow(h); });
  host.type("D9\rQ");
  visit();
  EXPECT_EQ(menuRow, "File IO error writing record '0'|");
  EXPECT_EQ(readFile(wallPath()), bytesOf(wall));
}

TEST_F(FaultsTest, WriterKilledAtAnyMomentLeavesTheOldOrTheNewWall) {
  auto before = wallOf("before", 9);
  auto after = wallOf("after", 7);
  std::string beforeBytes = bytesOf(before), afterBytes = bytesOf(after);
  auto wallOf9 = [](const std::vector<board::WallEntry>& entries) {
    board::Wall wall;
    for (const auto& e : entries) appendEntry(wall, e);
    return wall;
  };
  board::Wall beforeWall = wallOf9(before), afterWall = wallOf9(after);
  std::mt19937 random(20261223);
  constexpr int kTrials = 300;
  int sawBefore = 0, sawAfter = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    writeWall(before);
    // The kill falls within a few milliseconds of the writer's saves, counted
    // from when it is ready to save: a child's start can take longer than
    // that (under an emulator, say), and a kill before the first save tries
    // nothing.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(ready[0]);
      board::OpenedWall opened = board::WallFile::open(modulePath());
      if (!opened.wallFile) _exit(1);
      if (write(ready[1], "r", 1) != 1) _exit(1);
      for (;;) {
        opened.wallFile->saveWall(afterWall);
        opened.wallFile->saveWall(beforeWall);
      }
    }
    close(ready[1]);
    char byte;
    ssize_t got = read(ready[0], &byte, 1);
    close(ready[0]);
    ASSERT_EQ(got, 1) << "the writer could not open the wall";
    usleep(std::uniform_int_distribution<int>(0, 3000)(random));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    std::string bytes = readFile(wallPath());
    ASSERT_TRUE(bytes == beforeBytes || bytes == afterBytes)
        << "trial " << trial << ": a torn wall of " << bytes.size() << " bytes";
    (bytes == beforeBytes ? sawBefore : sawAfter)++;
  }
  // The kills fell on both sides of the rename, so both outcomes were tried.
  EXPECT_GT(sawBefore, 0);
  EXPECT_GT(sawAfter, 0);
}

TEST_F(FaultsTest, ReadOnlyDirectoryKeepsTheVisitGoing) {
  auto wall = wallOf("kept", 3);
  writeWall(wall);
  chmod(wallPath().c_str(), 0666);
  chmod(templatePath().c_str(), 0644);
  chmod(dir.c_str(), 0555);
  std::string seen = asAnotherUser([&] {
    vhost::VirtualHost node;
    node.systemDirectory = dir;
    node.type("Aread-only\r\r\r");
    std::string row;
    atWait(node, 5, [&](const vhost::VirtualHost& h) { row = h.rowText(4); });
    node.type("Q");
    node.run(moduleMain, {modulePath()});
    row += "|" + std::to_string(access((dir + "/USERDOES.1").c_str(), F_OK) == 0);
    return node.scriptRanOut() ? row + "|the script ran out" : row;
  });
  // The wall as the file holds it on the caller's screen, the file as it was, no
  // activity file.
  EXPECT_EQ(seen, "  1. kept 2|0");
  EXPECT_EQ(readFile(wallPath()), bytesOf(wall));
}

// A wall that is there but that this user may not reach was made by no one:
// the fault says it cannot be opened, and why.
TEST_F(FaultsTest, AWallOutOfReachIsOneThatCannotBeOpenedNotOneNotMade) {
  writeWall(wallOf("kept", 2));
  struct {
    mode_t dirMode;
    mode_t wallMode;
  } cases[] = {
      {0644, 0666},  // the directory cannot be searched
      {0755, 0000},  // the file cannot be read
  };
  for (const auto& c : cases) {
    chmod(dir.c_str(), c.dirMode);
    chmod(wallPath().c_str(), c.wallMode);
    std::string seen = asAnotherUser([&] {
      board::OpenedWall opened = board::WallFile::open(modulePath());
      return opened.wallFile ? std::string("opened") : opened.status.detail;
    });
    chmod(dir.c_str(), 0700);
    EXPECT_EQ(seen, "Could not open the wall file '" + wallPath() + "': Permission denied")
        << c.dirMode;
  }
}

TEST_F(FaultsTest, ALockLeftByRootStillLetsTheBoardsUserSave) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to leave a lock of root's behind";
  // The board's user owns the door's directory and the wall; the sysop tried
  // the door as root once, which left the lock file behind, root's and 0644.
  writeWall(wallOf("kept", 1));
  ASSERT_EQ(chown(dir.c_str(), 65534, 65534), 0);
  ASSERT_EQ(chown(wallPath().c_str(), 65534, 65534), 0);
  int lock = open((wallPath() + ".LCK").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(lock, 0);
  close(lock);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    vhost::VirtualHost node;
    node.systemDirectory = dir;
    node.type("Aby the board's user\r\r\rQ");
    node.run(moduleMain, {modulePath()});
    _exit(node.scriptRanOut() ? 4 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  std::string saved = readFile(wallPath());
  EXPECT_EQ(saved.size(), 2 * sizeof(board::WallEntry));
  EXPECT_NE(saved.find("by the board's user"), std::string::npos);
}

}  // namespace

}  // namespace wall
