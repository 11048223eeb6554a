#include "files/file_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <ostream>
#include <string>

#include "testing/file_owner.h"
#include "testing/scratch_dir.h"

namespace {

TEST(FileIoTest, DirectoryOfAPath) {
  struct Case {
    const char* path;
    const char* directory;
  } cases[] = {
      {"WALL.DAT", "."},
      {"/WALL.DAT", "/"},
      {"./WALL.DAT", "."},
      {"a/b/WALL", "a/b"},
      {"/bbs/doors/WALL", "/bbs/doors"},
  };
  for (const Case& c : cases) EXPECT_EQ(files::directoryOf(c.path), c.directory) << c.path;
}

TEST(FileIoTest, WritesAllOrSaysWhyNot) {
  // A pipe's buffer takes a large write in several parts; a reader drains it.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::string big(256 * 1024, 'w');
  pid_t reader = ::fork();
  if (reader == 0) {
    ::close(fds[1]);
    char buffer[4096];
    std::size_t total = 0;
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
      total += static_cast<std::size_t>(n);
    _exit(total == 256 * 1024 ? 0 : 1);
  }
  ::close(fds[0]);
  EXPECT_TRUE(files::writeAll(fds[1], big.data(), big.size()));
  ::close(fds[1]);
  int status = 0;
  ::waitpid(reader, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  errno = 0;
  EXPECT_FALSE(files::writeAll(full, "x", 1));
  EXPECT_EQ(errno, ENOSPC);
  ::close(full);
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// What may stand at a path a reader or writer opens: a file, a link to it, a
// link to itself (a loop on the way to a file below it), a FIFO, a directory.
class FileKindsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    writeFile(base + "plain", "key = value\n");
    ASSERT_EQ(::symlink("plain", (base + "link").c_str()), 0);
    ASSERT_EQ(::symlink("loop", (base + "loop").c_str()), 0);
    ASSERT_EQ(::mkfifo((base + "fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir((base + "dir").c_str(), 0700), 0);
  }
  ScratchDir dir{"files-kinds"};
  std::string base = dir.path().string() + "/";
};

TEST_F(FileKindsTest, ReadsASmallRegularFileOrSaysWhyNot) {
  writeFile(base + "exact", std::string(16, 'x'));
  writeFile(base + "long", std::string(17, 'y'));
  writeFile(base + "empty", "");

  using files::Links;
  using files::ReadStatus;
  struct Case {
    const char* name;
    Links links;
    ReadStatus status;
    int error;
    std::string bytes;
  } cases[] = {
      {"plain", Links::kRefuse, ReadStatus::kRead, 0, "key = value\n"},
      {"empty", Links::kRefuse, ReadStatus::kRead, 0, ""},
      {"exact", Links::kRefuse, ReadStatus::kRead, 0, std::string(16, 'x')},
      {"long", Links::kRefuse, ReadStatus::kTooLarge, 0, std::string(16, 'y')},
      {"missing", Links::kFollow, ReadStatus::kMissing, ENOENT, ""},
      {"link", Links::kFollow, ReadStatus::kRead, 0, "key = value\n"},
      {"link", Links::kRefuse, ReadStatus::kError, ELOOP, ""},
      // Opened without waiting for a writer, and never read.
      {"fifo", Links::kRefuse, ReadStatus::kNotRegular, 0, ""},
      {"dir", Links::kFollow, ReadStatus::kNotRegular, 0, ""},
  };
  for (const Case& c : cases) {
    files::FileRead read = files::readRegularFile(base + c.name, 16, c.links);
    SCOPED_TRACE(std::string(c.name) + (c.links == Links::kFollow ? " followed" : " refused"));
    EXPECT_EQ(read.status, c.status);
    EXPECT_EQ(read.error, c.error);
    EXPECT_EQ(read.bytes, c.bytes);
  }
}

TEST_F(FileKindsTest, OpensOnlyARegularFileAndSaysWhyNot) {
  using files::Links;
  using files::OpenFault;
  struct Case {
    const char* name;
    int flags;
    Links links;
    OpenFault fault;
    int error;
  } cases[] = {
      {"plain", O_RDWR, Links::kRefuse, OpenFault::kNone, 0},
      {"link", O_RDONLY, Links::kFollow, OpenFault::kNone, 0},
      {"link", O_RDONLY, Links::kRefuse, OpenFault::kLink, ELOOP},
      {"link", O_WRONLY | O_CREAT, Links::kFollow, OpenFault::kLink, ELOOP},
      // A loop on the way to the file is no link at the path itself.
      {"loop/WALL", O_RDONLY, Links::kRefuse, OpenFault::kError, ELOOP},
      {"missing", O_RDONLY, Links::kRefuse, OpenFault::kError, ENOENT},
      {"made", O_WRONLY | O_CREAT, Links::kRefuse, OpenFault::kNone, 0},
      // Opened without waiting for a writer, then looked at.
      {"fifo", O_RDONLY, Links::kRefuse, OpenFault::kNotRegular, 0},
      {"dir", O_RDONLY, Links::kRefuse, OpenFault::kNotRegular, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    files::RegularFile opened = files::openRegular(base + c.name, c.flags, c.links, 0644);
    EXPECT_EQ(opened.fault, c.fault);
    EXPECT_EQ(opened.error, c.error);
    EXPECT_EQ(opened.fd >= 0, c.fault == OpenFault::kNone);
    if (opened.fd >= 0) {
      EXPECT_TRUE(S_ISREG(opened.st.st_mode));
      EXPECT_NE(::fcntl(opened.fd, F_GETFD) & FD_CLOEXEC, 0);
      ::close(opened.fd);
    }
  }
  EXPECT_EQ(::access((base + "made").c_str(), F_OK), 0);
}

TEST(FileIoTest, TheLimitHoldsWhateverTheFileSaysItsSizeIs) {
  // A file whose size says nothing of what a read gives (as one that grows
  // while it is read): the kernel's status file of this process, size 0.
  struct stat st {};
  if (::stat("/proc/self/status", &st) != 0 || st.st_size != 0) {
    GTEST_SKIP() << "no /proc status file of size 0 here";
  }
  files::FileRead read = files::readRegularFile("/proc/self/status", 8, files::Links::kFollow);
  EXPECT_EQ(read.status, files::ReadStatus::kTooLarge);
  EXPECT_EQ(read.bytes.size(), 8u);
  EXPECT_EQ(read.bytes.substr(0, 5), "Name:");
}

// A directory of a board's user (uid and gid 4242), as root found it.
class OwnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "giving files to another user needs root";
    ASSERT_EQ(::chown(base.c_str(), kBoard, kBoard), 0);
  }
  // A file of path's own: the owner, group and mode given.
  void plant(const std::string& name, uid_t uid, mode_t mode) {
    writeFile(base + name, "old");
    ASSERT_EQ(::chown((base + name).c_str(), uid, uid), 0);
    ASSERT_EQ(::chmod((base + name).c_str(), mode), 0);
  }
  // A file made the way a writer makes one under a fresh name: root's, 0600.
  int freshFile(const std::string& name) {
    return ::open((base + name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  }

  static constexpr uid_t kBoard = 4242;
  static constexpr uid_t kOther = 4343;
  ScratchDir dir{"files-owner"};
  std::string base = dir.path().string() + "/";
};

TEST_F(OwnerTest, AReplacementKeepsTheOwnerOfTheFileItReplacesANewFileTakesTheDirectorys) {
  plant("kept", kOther, 0640);
  ASSERT_EQ(::symlink("kept", (base + "link").c_str()), 0);
  mode_t mask = ::umask(022);
  struct Case {
    const char* target;
    Owner owner;
  } cases[] = {
      // Another user's file in the board's directory stays that user's.
      {"kept", {kOther, kOther, 0640}},
      // Nothing there, or a link (replaced, never followed): the directory's.
      {"missing", {kBoard, kBoard, 0644}},
      {"link", {kBoard, kBoard, 0644}},
  };
  for (const auto& c : cases) {
    int fd = freshFile("fresh");
    ASSERT_GE(fd, 0);
    EXPECT_EQ(files::adoptReplacedFile(fd, base + c.target, 0666), 0) << c.target;
    ::close(fd);
    EXPECT_EQ(ownerOf(base + "fresh"), c.owner) << c.target;
    ::unlink((base + "fresh").c_str());
  }
  ::umask(mask);
  EXPECT_EQ(ownerOf(base + "kept"), (Owner{kOther, kOther, 0640}));  // looked at only
}

TEST_F(OwnerTest, OpenCreatingGivesOnlyAFileItMadeToTheDirectorysOwner) {
  plant("there", kOther, 0600);
  ASSERT_EQ(::symlink("there", (base + "link").c_str()), 0);
  mode_t mask = ::umask(022);
  int made = files::openCreating(base + "new.log", O_WRONLY | O_APPEND, 0644);
  int existing = files::openCreating(base + "there", O_WRONLY | O_APPEND, 0644);
  int linked = files::openCreating(base + "link", O_WRONLY | O_APPEND, 0644);
  int linkError = errno;
  ::umask(mask);
  EXPECT_GE(made, 0);
  EXPECT_GE(existing, 0);
  EXPECT_EQ(linked, -1);
  EXPECT_EQ(linkError, ELOOP);
  EXPECT_EQ(ownerOf(base + "new.log"), (Owner{kBoard, kBoard, 0644}));
  EXPECT_EQ(ownerOf(base + "there"), (Owner{kOther, kOther, 0600}));
  for (int fd : {made, existing}) ::close(fd);
}

}  // namespace
