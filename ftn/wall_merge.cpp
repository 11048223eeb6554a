#include "ftn/wall_merge.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr std::size_t kBoardNameMinimum = 16;

bool earlier(const WallEntry& a, const WallEntry& b) {
  std::time_t ta = entryTime(a), tb = entryTime(b);
  if (ta != tb) return ta < tb;
  return std::memcmp(&a, &b, sizeof a) < 0;
}

bool same(const WallEntry& a, const WallEntry& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

WallEntry networkEntry(const NetLine& line) {
  WallEntry entry;
  std::memset(&entry, 0, sizeof entry);
  std::memcpy(entry.text, line.text.data(),
              std::min<std::size_t>(line.text.size(), kWallTextLimit));
  std::string board = line.boardName.empty() ? formatFtnAddress(line.from.board()) : line.boardName;
  std::string author = line.author;
  if (author.size() + 1 + board.size() > kWallAuthorLimit) {
    // The board keeps what the author leaves, and at least 16 characters.
    std::size_t left =
        kWallAuthorLimit - 1 > author.size() ? kWallAuthorLimit - 1 - author.size() : 0;
    board.resize(std::min(board.size(), std::max(left, kBoardNameMinimum)));
    if (author.size() + 1 + board.size() > kWallAuthorLimit) {
      author.resize(kWallAuthorLimit - 1 - board.size());
    }
  }
  std::string shown = author + "@" + board;
  std::memcpy(entry.author, shown.data(), std::min<std::size_t>(shown.size(), kWallAuthorLimit));
  setEntryTime(entry, static_cast<std::time_t>(line.placed != 0 ? line.placed : line.time));
  entry.templateIndex = line.templateIndex;
  return entry;
}

int16_t mergeLines(WallEntry entries[kMaxWallEntries], int16_t count,
                   const std::vector<WallEntry>& lines, const std::vector<WallEntry>& keep) {
  std::vector<WallEntry> all(entries, entries + std::clamp<int16_t>(count, 0, kMaxWallEntries));
  for (const WallEntry& line : lines) {
    bool known =
        std::any_of(all.begin(), all.end(), [&](const WallEntry& e) { return same(e, line); });
    if (!known) all.push_back(line);
  }
  std::stable_sort(all.begin(), all.end(), earlier);
  // The newest nine, except that a kept line stays in place of the oldest
  // line that is not one (the newest nine kept lines, should there be more).
  std::vector<bool> stays(all.size(), false);
  std::size_t left = kMaxWallEntries;
  for (bool kept : {true, false}) {
    for (std::size_t i = all.size(); i-- > 0 && left > 0;) {
      bool isKept = std::any_of(keep.begin(), keep.end(),
                                [&](const WallEntry& k) { return same(k, all[i]); });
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
