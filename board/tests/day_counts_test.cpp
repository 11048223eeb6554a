// The day-count file's text: today's lines kept, every other dropped, and a
// caller's name counted under one key however it is typed.
#include "board/day_counts.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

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

}  // namespace
