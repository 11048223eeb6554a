#include "board/wall_entry.h"

#include <cstring>
#include <string_view>

#include "board/sha256.h"

namespace board {

std::time_t entryTime(const WallEntry& entry) {
  // Each byte is widened before its shift, since a plain int could overflow at 24; bytes 1, 2, 0,
  // 0 give 513.
  uint32_t v = static_cast<uint32_t>(entry.time[0]) | static_cast<uint32_t>(entry.time[1]) << 8 |
               static_cast<uint32_t>(entry.time[2]) << 16 |
               static_cast<uint32_t>(entry.time[3]) << 24;
  return static_cast<std::time_t>(v);
}

void setEntryTime(WallEntry& entry, std::time_t when) {
  auto v = static_cast<uint32_t>(when);
  for (int i = 0; i < 4; ++i) entry.time[i] = static_cast<uint8_t>(v >> (8 * i));
}

std::string textOf(const WallEntry& entry) {
  return std::string(entry.text, strnlen(entry.text, sizeof entry.text));
}

std::string authorOf(const WallEntry& entry) {
  return std::string(entry.author, strnlen(entry.author, sizeof entry.author));
}

std::string lineId(const WallEntry& entry) {
  // SHA-256 cut to its first 64 bits. A caller writes the text, the author and
  // (by waiting) the time, and with a short or merely scrambling hash made a
  // line that shared another's id and was deleted in its place. Matching a
  // given line's 64 bits takes about 2^64 tries, out of anyone's reach; two
  // lines made to match each other (some 2^32 tries) are both the maker's own,
  // and delete refuses an id that two lines share. A keyed hash would need a
  // secret kept per board, and ids that change with it; this one names a line
  // the same on every machine and after a restore.
  Sha256 hash;
  hash.update(textOf(entry));
  hash.update(std::string_view("\0", 1));
  hash.update(authorOf(entry));
  hash.update(std::string_view(reinterpret_cast<const char*>(entry.time), sizeof entry.time));
  char templateByte = static_cast<char>(entry.templateIndex);
  hash.update(std::string_view(&templateByte, 1));
  Sha256::Digest digest = hash.finish();
  std::string id;
  for (std::size_t i = 0; i < kLineIdLength / 2; ++i) {
    id += "0123456789abcdef"[digest[i] >> 4];
    id += "0123456789abcdef"[digest[i] & 0x0F];
  }
  return id;
}

bool appendEntry(Wall& wall, const WallEntry& entry) {
  if (wall.wallCount >= kMaxWallEntries) {
    // The regions overlap, hence memmove; slots 1 to 8 become 0 to 7 and slot 8 is free.
    std::memmove(&wall.wallEntries[0], &wall.wallEntries[1],
                 sizeof(WallEntry) * (kMaxWallEntries - 1));
    wall.wallCount = kMaxWallEntries - 1;
  }
  wall.wallEntries[wall.wallCount++] = entry;
  return true;
}

bool removeEntry(Wall& wall, const WallEntry& entry) {
  for (int slot = wall.wallCount - 1; slot >= 0; --slot) {
    if (std::memcmp(&wall.wallEntries[slot], &entry, sizeof entry) != 0) continue;
    // With five entries and a match in slot 2, two records move down; a match in the last slot
    // moves none.
    std::memmove(&wall.wallEntries[slot], &wall.wallEntries[slot + 1],
                 sizeof(WallEntry) * static_cast<std::size_t>(wall.wallCount - 1 - slot));
    --wall.wallCount;
    return true;
  }
  return false;
}

}  // namespace board
