/*
 * Checks the text of log lines against fixed times, then the files that logging leaves in a
 * scratch directory. The formatting tests pass their own std::tm, so whole strings can be
 * compared; the HostLog test has no hand in the time and compares only what surrounds it. The last
 * test calls appendLogLine directly for the file's mode and for failure.
 */
#include "door/host_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/scratch_dir.h"

namespace {

TEST(HostLogTest, StampsTheLineAndTurnsControlBytesIntoQuestionMarks) {
  // Nothing normalizes this by mktime, so the weekday is set by hand to agree with the date: month
  // 2 counts from 0 and is March, weekday 2 is Tuesday.
  std::tm when{};
  when.tm_year = 2024 - 1900;
  when.tm_mon = 2;
  when.tm_mday = 5;
  when.tm_wday = 2;
  when.tm_hour = 7;
  when.tm_min = 8;
  when.tm_sec = 9;
  EXPECT_EQ(formatLogLine(when, "Bob\x1b[2J\x7f\r\nend \xc4"), "> 07:08:09  Bob?[2J???end \xc4\n");
  // C1 too (0x9B is CSI to a terminal showing the log), CP437 letters there
  // such as 0x81 with it; bytes above 0x9F stay.
  EXPECT_EQ(formatLogLine(when,
                          "M\x81ller\x9b"
                          "6n\xe9"),
            "> 07:08:09  M?ller?6n\xe9\n");
  EXPECT_EQ(formatSessionLine(when, "Sample, node 3\x1b"),
            "----------  Tue 05 Mar 2024, Sample, node 3?\n");
}

TEST(HostLogTest, AVisitOpensWithItsSeparatorOnlyOnceItLogsALine) {
  ScratchDir dir("host_log_test");
  std::string path = (dir.path() / "sample3.log").string();
  { HostLog silent(path, "Sample, node 3"); }
  EXPECT_NE(access(path.c_str(), F_OK), 0);

  for (const char* name : {"Ann", "Bob"}) {
    HostLog log(path, "Sample, node 3");
    log.write(std::string(name) + " entered Sample");
    log.write(std::string(name) + " left Sample");
  }
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 6u);
  const char* texts[] = {"Ann entered Sample", "Ann left Sample", "Bob entered Sample",
                         "Bob left Sample"};
  // A visit takes three lines but has two texts: for visit 1 the separator is lines[3], and
  // lines[4] and lines[5] match texts[2] and texts[3].
  for (int visit = 0; visit < 2; ++visit) {
    const std::string& separator = lines[visit * 3];
    EXPECT_EQ(separator.substr(0, 12), "----------  ");
    EXPECT_TRUE(separator.ends_with(", Sample, node 3")) << separator;
    for (int i = 1; i <= 2; ++i) {
      const std::string& line = lines[visit * 3 + i];
      EXPECT_EQ(line.substr(0, 2), "> ");
      // The text starts at 12: "> " is 2 characters, the time 8, and two spaces follow.
      EXPECT_EQ(line.substr(12), texts[visit * 2 + i - 1]);
    }
  }
}

TEST(HostLogTest, AppendsLineByLineToAFileOfMode0644) {
  ScratchDir dir("host_log_test");
  std::string path = (dir.path() / "sample.log").string();
  // With a mask of 022 a file created with 0666 would also end up as 0644, so the mask is lifted
  // to show the mode asked for. It belongs to the whole process; the checks before its return are
  // EXPECTs, which do not leave the test early.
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

  EXPECT_FALSE(appendLogLine((dir.path() / "missing" / "sample.log").string(), "x\n"));
}

}  // namespace
