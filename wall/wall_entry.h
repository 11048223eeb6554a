// The wall: its record, its file, and the commands that change it.
//
// The wall is the module's one piece of shared content: up to nine lines, each
// with its author, when it was written and the template that paints it. The
// file is a byte image of the entries, oldest first, no header, no count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>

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

// When an entry was written. The four bytes are read as unsigned: every value
// a writer ever stored is the same either way, and the wall keeps telling the
// right date past January 2038, when a signed count would turn negative.
std::time_t entryTime(const WallEntry& entry);
void setEntryTime(WallEntry& entry, std::time_t when);

// Reads the wall from a file the main flow opened with "a+b". Fills entries,
// returns the number of entries (1 to 9: an empty file gets the starter entry,
// which is also written to it) and closes the file. A read error is reported
// and ends the module.
int16_t loadWall(std::FILE* wallFile, WallEntry entries[kMaxWallEntries]);

// What a save came to: done, or the one line to show the caller.
struct SaveResult {
  bool ok = true;
  char message[64] = "";
};

// What a save that could not put its file in place comes to.
SaveResult notSaved();

// Rewrites the wall file from the first count entries. The records go to a
// temporary file beside it (<wall file>.TMP; the caller holds the nodes' lock),
// which is flushed to disk and renamed over the wall file, so a full disk, a killed process or
// another node reading at the same moment never sees a torn wall. A failure leaves the
// previous file whole; the result tells how it went instead of showing it.
SaveResult writeWallFile(const WallEntry entries[kMaxWallEntries], int16_t count);

// writeWallFile, with a failure shown on the caller's screen.
void saveWall(const WallEntry entries[kMaxWallEntries], int16_t count);

// The A command: asks for the line, the signature and the template, adds the
// entry (the oldest falls off a full wall), saves and redraws.
void addEntry(WallEntry entries[kMaxWallEntries], int16_t& wallCount);

// The D command, for callers at or above deleteLevel: asks for the number,
// removes that entry, redraws and saves.
void deleteEntry(WallEntry entries[kMaxWallEntries], int16_t& wallCount, uint16_t deleteLevel);

// The wall file's name, argv[0] with ".DAT" (set by the main flow).
extern char wallFileName[80];

// A decimal number read the way atoi reads it (leading blanks, a sign, digits
// up to the first non-digit; none gives 0), kept modulo 2^32 so that any
// length of digits is safe; callers take the low bits they need.
uint32_t readDecimal(const char* text);
