/*
 * Checks the log's two halves apart: the formatted text against a fixed time, and the appending
 * against a real file in a fresh temporary directory.
 */
#include "wall/host/terminal/host_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

TEST(HostLogTest, StampsTheLineAndTurnsControlBytesIntoQuestionMarks) {
  std::tm when{};
  when.tm_year = 2024 - 1900;
  when.tm_mon = 2;
  when.tm_mday = 5;
  when.tm_hour = 7;
  when.tm_min = 8;
  when.tm_sec = 9;
  // DEL, CR and LF become three question marks in a row, while 0xC4 passes unchanged.
  EXPECT_EQ(formatLogLine(when, "Bob\x1b[2J\x7f\r\nend \xc4"),
            "2024-03-05 07:08:09  Bob?[2J???end \xc4\n");
}

TEST(HostLogTest, AppendsLineByLineToAFileOfMode0644) {
  char dir[] = "/tmp/host_log_testXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string path = std::string(dir) + "/murivex.log";
  // With the mask cleared, the mode checked below is the one appendLogLine asked for, whatever the
  // tester's own umask.
  mode_t previous = umask(0);
  EXPECT_TRUE(appendLogLine(path, "one\n"));
  EXPECT_TRUE(appendLogLine(path, "two\n"));
  umask(previous);

  std::ifstream in(path);
  std::stringstream content;
  content << in.rdbuf();
  EXPECT_EQ(content.str(), "one\ntwo\n");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);

  // O_CREAT makes the file but not its directory, so the open fails.
  EXPECT_FALSE(appendLogLine(std::string(dir) + "/missing/murivex.log", "x\n"));
  unlink(path.c_str());
  rmdir(dir);
}

}  // namespace
