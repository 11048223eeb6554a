/*
 * Converts the fixed-width fields of a wall record to and from ordinary values, and edits the
 * packed array of records in memory. A line's id is hashed from the trimmed strings, so bytes
 * behind a terminator do not change it, while removal compares the raw records. Both edits keep
 * the slots oldest first without gaps.
 */
#include "board/wall_entry.h"

#include <cstdio>
#include <cstring>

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
  // FNV-1a, 32 bits: ample to tell nine lines apart, and short to type.
  uint32_t hash = 2166136261u;
  auto mix = [&hash](const std::string& bytes) {
    for (char c : bytes) {
      hash ^= static_cast<uint8_t>(c);
      hash *= 16777619u;
    }
  };
  mix(textOf(entry));
  // The zero byte marks where the text ends: without it "ab" by "c" and "a" by "bc" would feed the
  // same bytes.
  mix(std::string(1, '\0'));
  mix(authorOf(entry));
  mix(std::string(reinterpret_cast<const char*>(entry.time), sizeof entry.time));
  mix(std::string(1, static_cast<char>(entry.templateIndex)));
  char id[9];
  std::snprintf(id, sizeof id, "%08x", static_cast<unsigned>(hash));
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
