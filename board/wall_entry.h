// The wall's record and the wall in memory.
//
// The wall is the module's one piece of shared content: up to nine lines, each
// with its author, when it was written and the template that paints it. The
// file is a byte image of the entries, oldest first, no header, no count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

namespace board {

struct WallEntry {
  char text[71];         // the line, at most 70 characters, terminated
  char author[36];       // the signature, at most 35 characters, terminated
  uint8_t time[4];       // seconds since 1970, little-endian (see entryTime)
  int8_t templateIndex;  // 0-based index into the template table
};
static_assert(sizeof(WallEntry) == 112, "a wall record is 112 bytes on disk");
static_assert(offsetof(WallEntry, author) == 71);
static_assert(offsetof(WallEntry, time) == 107);
static_assert(offsetof(WallEntry, templateIndex) == 111);

inline constexpr int kMaxWallEntries = 9;
inline constexpr int kWallTextLimit = 70;
inline constexpr int kWallAuthorLimit = 35;

// The wall as one copy holds it: slots 0 to wallCount - 1, oldest first. The
// caller numbers entries from the newest: number k is slot wallCount - k.
struct Wall {
  WallEntry wallEntries[kMaxWallEntries] = {};
  int16_t wallCount = 0;
};

// When an entry was written. The four bytes are read as unsigned: every value
// a writer ever stored is the same either way, and the wall keeps telling the
// right date past January 2038, when a signed count would turn negative.
std::time_t entryTime(const WallEntry& entry);
void setEntryTime(WallEntry& entry, std::time_t when);

// The text and the author as strings: a field whose bytes hold no terminator
// is cut at its end rather than read beyond it.
std::string textOf(const WallEntry& entry);
std::string authorOf(const WallEntry& entry);

// A name for the line that stays its own while others arrive and fall off:
// 16 lowercase hex digits, a cryptographic hash of its text, author, time and
// template, so that no caller can write a line that takes another's id. Two
// lines alike in all four share it (and no one could tell them apart).
inline constexpr std::size_t kLineIdLength = 16;
std::string lineId(const WallEntry& entry);

// The changes themselves, on any copy of the wall.
// Adds entry as the newest; the oldest falls off a full wall.
bool appendEntry(Wall& wall, const WallEntry& entry);
// Removes the newest entry equal to entry in all 112 bytes; false when none is.
bool removeEntry(Wall& wall, const WallEntry& entry);

}  // namespace board
