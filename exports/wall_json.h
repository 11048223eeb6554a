// The wall as JSON, for scripts and for a backup that can be restored:
//
//   {
//     "murivex-wall": 1,
//     "entries": [                       newest first, as callers number them
//       {
//         "number": 1,                   1 = newest; optional on reading, checked when given
//         "text": "Hello ☺",             the line
//         "author": "Alice",             the signature
//         "time": 1767225600,            seconds since 1970 UTC, 0 to 4294967295
//         "date": "2026-01-01T00:00:00Z" the same as UTC; not read back
//         "templateIndex": 0             0-based template number as stored, -128 to 127
//         "poster": "Alice"              who posted it, where known; for the sysop's
//                                        list only, not read back
//       }
//     ]
//   }
//
// Texts are CP437 written as UTF-8: every byte 0x01-0xFF is one distinct
// Unicode character, the glyph the PC shows for it (0x01 U+263A, 0x7F U+2302,
// 0xC4 U+2500), so a text reads back byte for byte. A field filled to its last
// byte (71 for the text, 36 for the author: no terminator, which the wall never
// writes but a file may hold) round-trips too; bytes behind a terminator carry
// no meaning and are not kept.
#pragma once

#include <string>
#include <vector>

#include "board/wall_entry.h"

namespace exports {

// The entries, oldest first as the wall file holds them, as the JSON above.
// posters, when given, names who posted each entry ("" for none known); the
// exports never give it, since a caller who signs "Anonymous" means it.
std::string renderWallJson(const std::vector<board::WallEntry>& entries,
                           const std::vector<std::string>* posters = nullptr);

struct WallJsonRead {
  bool ok = false;
  std::vector<board::WallEntry> entries;  // oldest first, ready for the wall file
  std::string error;                      // one line naming the fault
};

// Reads a whole wall back, checked whole: any fault (not JSON, an unknown
// key, a field of the wrong kind or out of range, a character CP437 lacks,
// more than nine entries) gives no entries and names the fault.
WallJsonRead parseWallJson(const std::string& text);

}  // namespace exports
