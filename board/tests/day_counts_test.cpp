// The day-count file's text: today's lines kept, every other dropped, and a
// caller's name counted under one key however it is typed.
#include "board/day_counts.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <string>

#include "testing/scratch_dir.h"

namespace board {

namespace {

TEST(DayCounts, KeepOnlyToday) {
  std::string file =
      "2026-12-23\t4\talice\n2026-12-24\t2\talice\n2026-12-24\t1\tbob smith\nrubbish\n"
      "2026-12-24\tx\tcarol\n";
  auto counts = parseDayCounts(file, "2026-12-24");
  EXPECT_EQ(counts, (std::map<std::string, int>{{"alice", 2}, {"bob smith", 1}}));
  counts[dayCountKey("ALICE")] += 1;
  EXPECT_EQ(formatDayCounts(counts, "2026-12-24"),
            "2026-12-24\t3\talice\n2026-12-24\t1\tbob smith\n");
  EXPECT_EQ(parseDayCounts(formatDayCounts(counts, "2026-12-24"), "2026-12-25").size(), 0u);
}

// A name counts as one caller whatever its case and outer blanks, and no name
// can break a line of the file.
TEST(DayCounts, KeyFoldsCaseAndBlanksAndLineBreakers) {
  struct {
    std::string name;
    std::string key;
  } cases[] = {
      {"ALICE", "alice"},     {" \tBob Smith\t ", "bob smith"}, {"Eve\tO\nR\rx", "eve o r x"},
      {"\xc4RNE", "\xc4rne"},  // only ASCII letters fold
      {" \t ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(dayCountKey(c.name), c.key) << c.name;
}

std::string textOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A count is written whole beside the file and renamed over it: a process
// killed while it writes leaves the old counts, so a reader still holding the
// old file reads every line of it, and the file keeps its mode.
TEST(DayCountFileTest, ACountReplacesTheFileWhole) {
  ScratchDir dir("day-counts");
  std::string path = (dir.path() / "WALL.DAY").string();
  std::string before = "2026-12-24\t2\talice\n2026-12-24\t1\tbob\n";
  std::ofstream(path) << before;
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  int old = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(old, 0);

  DayCountFile counts(path, "2026-12-24");
  ASSERT_EQ(counts.fault(), "");
  EXPECT_EQ(counts.countOf("Alice"), 2);
  EXPECT_EQ(counts.add("Alice"), "");

  char seen[128] = {};
  EXPECT_EQ(::pread(old, seen, sizeof seen - 1, 0), static_cast<ssize_t>(before.size()));
  EXPECT_EQ(std::string(seen), before);
  ::close(old);
  EXPECT_EQ(textOf(path), "2026-12-24\t3\talice\n2026-12-24\t1\tbob\n");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

// Whoever holds a lock on the file (another program, a stuck reader) cannot
// stop a count: it is made under the wall's lock, where a wait would hold up
// every node.
TEST(DayCountFileTest, ALockOnTheFileHoldsNoCountUp) {
  ScratchDir dir("day-counts");
  std::string path = (dir.path() / "WALL.DAY").string();
  std::ofstream(path) << "2026-12-24\t1\talice\n";
  int holder = ::open(path.c_str(), O_RDONLY);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);

  auto counted = std::async(std::launch::async, [&] {
    DayCountFile counts(path, "2026-12-24");
    return counts.add("alice");
  });
  bool done = counted.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  ::close(holder);  // lets a waiting count finish, so that the test ends either way
  EXPECT_TRUE(done) << "the count waited on the lock";
  EXPECT_EQ(counted.get(), "");
  EXPECT_EQ(readDayCount(path, "2026-12-24", "Alice").count, 2);
}

}  // namespace

}  // namespace board
