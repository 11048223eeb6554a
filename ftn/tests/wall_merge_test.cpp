/*
 * Checks how mergeLines folds arriving entries into a wall of at most kMaxWallEntries: oldest
 * first, without repeats, and dropping the oldest on overflow unless the keep list names them. It
 * rewrites the array in place and returns the new count, so the tests compare just that many
 * entries. networkEntry is tested apart, for how it fits author and board name into one field.
 */
#include "ftn/wall_merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace ftn {

namespace {

board::WallEntry entry(const std::string& text, uint32_t time) {
  board::WallEntry e;
  // text must be shorter than its field; the zeroed rest ends both strings.
  std::memset(&e, 0, sizeof e);
  std::memcpy(e.text, text.data(), text.size());
  std::memcpy(e.author, "A", 1);
  board::setEntryTime(e, time);
  return e;
}

std::vector<std::string> texts(const board::WallEntry* entries, int count) {
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) out.emplace_back(entries[i].text);
  return out;
}

}  // namespace

TEST(WallMerge, NewestNineInTimeOrderWhateverOrderTheyCameIn) {
  board::WallEntry wall[board::kMaxWallEntries];
  int16_t count = 0;
  for (int i = 0; i < 5; ++i) wall[count++] = entry("local" + std::to_string(i), 100 + 10 * i);
  std::vector<board::WallEntry> arriving = {entry("n95", 95),   entry("n125", 125),
                                            entry("n200", 200), entry("n99", 99),
                                            entry("n141", 141), entry("n125b", 125)};
  // Eleven candidates compete for nine places: n95 and n99 are the oldest and fall off, while
  // local0 at 100 just stays. n125 and n125b share a time, so their order must not depend on which
  // came first.
  std::vector<std::string> expected = {"local1", "local2", "n125", "n125b",
                                       "local3", "local4", "n141", "n200"};
  expected.insert(expected.begin(), "local0");  // 100, then the nine newest
  // next_permutation reaches all 720 orders only if it starts from the sorted one, under the same
  // comparison.
  std::sort(arriving.begin(), arriving.end(),
            [](const board::WallEntry& a, const board::WallEntry& b) {
              return std::strcmp(a.text, b.text) < 0;
            });
  do {
    board::WallEntry copy[board::kMaxWallEntries];
    std::memcpy(copy, wall, sizeof wall);
    int16_t merged = mergeLines(copy, count, arriving);
    ASSERT_EQ(texts(copy, merged), expected);
  } while (std::next_permutation(arriving.begin(), arriving.end(),
                                 [](const board::WallEntry& a, const board::WallEntry& b) {
                                   return std::strcmp(a.text, b.text) < 0;
                                 }));
}

TEST(WallMerge, ALineAlreadyThereIsNotAddedTwice) {
  board::WallEntry wall[board::kMaxWallEntries] = {entry("one", 1), entry("two", 2)};
  // "two" repeats an entry on the wall and "three" repeats within the arriving lines; both must be
  // caught.
  int16_t count = mergeLines(wall, 2, {entry("two", 2), entry("three", 3), entry("three", 3)});
  EXPECT_EQ(texts(wall, count), (std::vector<std::string>{"one", "two", "three"}));
  // Merged again (a run that stopped before it noted the lines as shown): the same wall.
  count = mergeLines(wall, count, {entry("two", 2), entry("three", 3)});
  EXPECT_EQ(count, 3);
}

TEST(WallMerge, ALineOlderThanAFullWallIsNotShown) {
  board::WallEntry wall[board::kMaxWallEntries];
  for (int i = 0; i < board::kMaxWallEntries; ++i)
    wall[i] = entry("l" + std::to_string(i), 100 + i);
  int16_t count = mergeLines(wall, board::kMaxWallEntries, {entry("old", 50)});
  EXPECT_EQ(count, board::kMaxWallEntries);
  EXPECT_STREQ(wall[0].text, "l0");
}

TEST(WallMerge, TheAuthorShowsTheBoardWithinItsField) {
  // The result holds at most 35 characters. Next to "Board B", 35 letters shrink to 27, as 27 + 1
  // + 7 = 35; "Alice" leaves 29 for the name. When both are long they get 18 and 16. An empty name
  // gives the address without its point.
  struct Case {
    std::string author, board, shown;
  } cases[] = {
      {"Alice", "Board B", "Alice@Board B"},
      {"Alice", "", "Alice@21:1/102"},
      {std::string(35, 'a'), "Board B", std::string(27, 'a') + "@Board B"},
      {"Alice", "The Longest Board Name Around Here", "Alice@The Longest Board Name Around"},
      {std::string(30, 'a'), "The Longest Board Name Around Here",
       std::string(18, 'a') + "@The Longest Boar"},
  };
  for (const Case& c : cases) {
    NetLine line;
    line.text = "t";
    line.author = c.author;
    line.boardName = c.board;
    line.from = FtnAddress{21, 1, 102, 1};
    line.templateIndex = 42;
    board::WallEntry e = ftn::networkEntry(line);
    EXPECT_EQ(std::string(e.author), c.shown);
    EXPECT_LE(std::strlen(e.author), 35u);
    EXPECT_EQ(e.templateIndex, 42);  // as sent; the wall clamps when it paints
  }
}

TEST(WallMerge, ALineOfThisVisitIsNeverPushedOff) {
  board::WallEntry wall[board::kMaxWallEntries];
  for (int i = 0; i < board::kMaxWallEntries; ++i)
    wall[i] = entry("l" + std::to_string(i), 100 + i);
  std::vector<board::WallEntry> newer;
  for (int i = 0; i < board::kMaxWallEntries; ++i)
    newer.push_back(entry("n" + std::to_string(i), 200 + i));
  // l1 is older than the new lines but is in the keep list, so it holds one of the nine places and
  // n0, the oldest new line, is dropped instead.
  int16_t count = mergeLines(wall, board::kMaxWallEntries, newer, {entry("l1", 101)});
  std::vector<std::string> expected = {"l1"};
  for (int i = 1; i < board::kMaxWallEntries; ++i) expected.push_back("n" + std::to_string(i));
  EXPECT_EQ(texts(wall, count), expected);

  // More kept lines than the wall holds: the newest nine of them.
  std::vector<board::WallEntry> keep(wall, wall + board::kMaxWallEntries);
  // All nine entries are now kept, so even a line at 300 finds no place.
  count = mergeLines(wall, count, {entry("newest", 300)}, keep);
  EXPECT_EQ(texts(wall, count), expected);
}

}  // namespace ftn
