#include "ftn/wall_merge.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

namespace ftn {

namespace {

constexpr std::size_t kBoardNameMinimum = 16;

bool earlier(const board::WallEntry& a, const board::WallEntry& b) {
  std::time_t ta = board::entryTime(a), tb = entryTime(b);
  if (ta != tb) return ta < tb;
  return std::memcmp(&a, &b, sizeof a) < 0;
}

bool same(const board::WallEntry& a, const board::WallEntry& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

bool bytesBefore(const board::WallEntry& a, const board::WallEntry& b) {
  return std::memcmp(&a, &b, sizeof a) < 0;
}

}  // namespace

board::WallEntry networkEntry(const NetLine& line) {
  board::WallEntry entry;
  // Bytes the text and author don't fill must be zero, since same() and earlier() compare the
  // whole record, unused tails included.
  std::memset(&entry, 0, sizeof entry);
  std::memcpy(entry.text, line.text.data(),
              std::min<std::size_t>(line.text.size(), board::kWallTextLimit));
  std::string board = line.boardName.empty() ? formatFtnAddress(line.from.board()) : line.boardName;
  std::string author = line.author;
  if (author.size() + 1 + board.size() > board::kWallAuthorLimit) {
    // The board keeps what the author leaves, and at least 16 characters.
    std::size_t left = board::kWallAuthorLimit - 1 > author.size()
                           ? board::kWallAuthorLimit - 1 - author.size()
                           : 0;
    board.resize(std::min(board.size(), std::max(left, kBoardNameMinimum)));
    // Still too long only when the author leaves the board too little room. With a limit of 35, an
    // author of 30 and a board of 20, the board is cut to 16 and the author to 18: 18 + 1 + 16 =
    // 35.
    if (author.size() + 1 + board.size() > board::kWallAuthorLimit) {
      author.resize(board::kWallAuthorLimit - 1 - board.size());
    }
  }
  std::string shown = author + "@" + board;
  std::memcpy(entry.author, shown.data(),
              std::min<std::size_t>(shown.size(), board::kWallAuthorLimit));
  board::setEntryTime(entry, static_cast<std::time_t>(line.placed != 0 ? line.placed : line.time));
  entry.templateIndex = line.templateIndex;
  return entry;
}

int16_t mergeLines(board::WallEntry entries[board::kMaxWallEntries], int16_t count,
                   const std::vector<board::WallEntry>& lines,
                   const std::vector<board::WallEntry>& keep) {
  std::vector<board::WallEntry> all(
      entries, entries + std::clamp<int16_t>(count, 0, board::kMaxWallEntries));
  // A backlog brings its lines by the thousand: each is looked up among
  // those seen so far in a set, not compared with every one of them.
  std::set<board::WallEntry, decltype(&bytesBefore)> known(all.begin(), all.end(), &bytesBefore);
  for (const board::WallEntry& line : lines) {
    if (known.insert(line).second) all.push_back(line);
  }
  std::stable_sort(all.begin(), all.end(), earlier);
  // The newest nine, except that a kept line stays in place of the oldest
  // line that is not one (the newest nine kept lines, should there be more).
  std::vector<bool> stays(all.size(), false);
  std::size_t left = board::kMaxWallEntries;
  for (bool kept : {true, false}) {
    for (std::size_t i = all.size(); i-- > 0 && left > 0;) {
      bool isKept = std::any_of(keep.begin(), keep.end(),
                                [&](const board::WallEntry& k) { return same(k, all[i]); });
      if (isKept == kept && !stays[i]) {
        stays[i] = true;
        --left;
      }
    }
  }
  int16_t kept = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (stays[i]) entries[kept++] = all[i];
  }
  return kept;
}

}  // namespace ftn
