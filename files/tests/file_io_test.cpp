#include "files/file_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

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

}  // namespace
