// The Windows side of the file calls, as the system's writers rely on them:
// paths with drives and backslashes, a lock that a second open honours, a
// rename over a file another node holds open, and no link followed where
// one is refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <win_paths.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "files/file_io.h"
#include "files/replace_file.h"
#include "testing/scratch_dir.h"

namespace {

TEST(WindowsPathTest, DrivesAndBackslashesAreDirectoriesAndRoots) {
  struct Case {
    const char* path;
    bool absolute;
    const char* directory;
  } cases[] = {
      {"WALL.DAT", false, "."},
      {"C:\\BBS\\DOORS\\WALL", true, "C:\\BBS\\DOORS"},
      {"C:/BBS/WALL", true, "C:/BBS"},
      {"C:\\WALL.DAT", true, "C:\\"},
      {"\\\\server\\share\\WALL", true, "\\\\server\\share"},
      {"doors\\WALL", false, "doors"},
      {"/bbs/WALL", true, "/bbs"},
      {"C:WALL", false, "."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(files::isAbsolutePath(c.path), c.absolute) << c.path;
    EXPECT_EQ(files::directoryOf(c.path), c.directory) << c.path;
  }
}

std::string fileIn(const ScratchDir& dir, const char* name, const std::string& bytes) {
  std::string path = (dir.path() / name).string();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return path;
}

// realpath gives the names the sysop writes: a drive's path, or a share's
// as \\server\share (a packets directory on a file server is one). Wine
// has no shares: the name Windows gives back is turned as realpath turns it.
TEST(WindowsPathTest, RealPathsAreDrivesAndSharesAsTheSysopWritesThem) {
  struct Case {
    const char* final;
    const char* shown;
  } cases[] = {
      {"\\\\?\\C:\\BBS\\WALL", "C:\\BBS\\WALL"},
      {"\\\\?\\UNC\\nas\\mail\\out", "\\\\nas\\mail\\out"},
      {"C:\\BBS", "C:\\BBS"},
  };
  for (const Case& c : cases) EXPECT_EQ(murivexDosPathOf(c.final), c.shown) << c.final;
}

TEST(WindowsFileTest, AnExclusiveLockHoldsAgainstAnotherOpenUntilReleased) {
  ScratchDir dir("posix-win");
  std::string lock = fileIn(dir, "WALL.LCK", "");
  int one = ::open(lock.c_str(), O_RDWR | O_CLOEXEC);
  int other = ::open(lock.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(one, 0);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(one, LOCK_EX | LOCK_NB), 0);
  errno = 0;
  EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), -1);
  EXPECT_EQ(errno, EWOULDBLOCK);
  ASSERT_EQ(::flock(one, LOCK_UN), 0);
  EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  ::close(one);
  ::close(other);
}

// A reader tells its own busy file from one another put under the same name
// by its device and inode, from fstat when it made it and lstat later.
TEST(WindowsFileTest, StatsTellOneFileFromAnother) {
  ScratchDir dir("posix-win");
  std::string one = fileIn(dir, "00000001.bsy", "1 murivex");
  std::string other = fileIn(dir, "00000002.bsy", "1 murivex");
  std::string linked = (dir.path() / "00000001.lnk").string();
  ASSERT_EQ(::link(one.c_str(), linked.c_str()), 0);
  int fd = ::open(one.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct stat opened {};
  ASSERT_EQ(::fstat(fd, &opened), 0);
  ::close(fd);
  auto same = [](const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  };
  struct Case {
    const std::string& path;
    bool same;
  } cases[] = {{one, true}, {linked, true}, {other, false}};
  for (const Case& c : cases) {
    struct stat st {};
    ASSERT_EQ(::lstat(c.path.c_str(), &st), 0) << c.path;
    EXPECT_EQ(same(st, opened), c.same) << c.path;
  }
}

TEST(WindowsFileTest, ARenameReplacesAFileAnotherNodeHoldsOpen) {
  ScratchDir dir("posix-win");
  std::string wall = fileIn(dir, "WALL.DAT", "old");
  std::string fresh = fileIn(dir, "WALL.DAT.new", "new wall");
  int reader = ::open(wall.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(std::rename(fresh.c_str(), wall.c_str()), 0) << std::strerror(errno);
  // The reader goes on with the file it opened; a new open sees the new one.
  char seen[16] = {};
  EXPECT_EQ(::read(reader, seen, sizeof seen), 3);
  EXPECT_STREQ(seen, "old");
  ::close(reader);
  files::FileRead now = files::readRegularFile(wall, 64, files::Links::kRefuse);
  EXPECT_EQ(now.status, files::ReadStatus::kRead);
  EXPECT_EQ(now.bytes, "new wall");
}

// Where the system refuses a rename over a file another node holds open (a
// Windows before 10's POSIX renames, another file system, Wine), the save
// says so and the old file stays whole, with nothing left beside it; where
// it takes it, the new file is there whole. Never a success that was not one.
TEST(WindowsFileTest, AReplaceOverAFileHeldOpenIsWholeOrRefusedPlainly) {
  ScratchDir dir("posix-win");
  std::string wall = fileIn(dir, "WALL.DAT", "old");
  int reader = ::open(wall.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  files::WriteResult result =
      files::replaceFile(wall, [](int fd) { return files::writeAll(fd, "new wall", 8); }, {});
  ::close(reader);
  files::FileRead now = files::readRegularFile(wall, 64, files::Links::kRefuse);
  if (result.ok()) {
    EXPECT_EQ(now.bytes, "new wall");
  } else {
    EXPECT_EQ(result.step, files::WriteStep::kPlace);
    EXPECT_NE(result.error, 0);
    EXPECT_EQ(now.bytes, "old");
  }
  int names = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    (void)entry;
    ++names;
  }
  EXPECT_EQ(names, 1) << "a temporary file was left";
}

TEST(WindowsFileTest, ARefusedLinkIsNotFollowed) {
  ScratchDir dir("posix-win");
  std::string target = fileIn(dir, "SECRET.TXT", "not for callers");
  std::string link = (dir.path() / "WALL.DAT").string();
  if (::symlink(target.c_str(), link.c_str()) != 0 ||
      files::readRegularFile(link, 64, files::Links::kFollow).bytes != "not for callers") {
    GTEST_SKIP() << "no symbolic links that resolve here (Wine makes them dangling)";
  }
  files::FileRead refused = files::readRegularFile(link, 64, files::Links::kRefuse);
  EXPECT_EQ(refused.status, files::ReadStatus::kError);
  EXPECT_EQ(refused.error, ELOOP);
}

}  // namespace
