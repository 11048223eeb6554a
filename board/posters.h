// Who posted each line of the wall: the caller's name as the host gave it,
// kept beside the wall's real file (its name + ".WHO", as the lock is its
// name + ".LCK") because the record has room only for the signature the
// caller typed, which may be "Anonymous" or anything at all.
//
// One line a record: the record's 112 bytes in hex, a tab, the name. The key
// is the whole record, so a line is known exactly, whatever its number, and
// a record written before posters were kept (or taken from the network, or
// restored) simply has none. The wall file's owner rewrites the file under
// the wall's lock, atomically, with every save, keeping only the records the
// wall then holds; nothing else writes it. Read without following a link or
// waiting, and never more than a few kilobytes of it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "board/wall_entry.h"

namespace board {

// The key a record is kept under.
std::string posterKey(const WallEntry& entry);

// The name as it is kept: at most 64 bytes, control bytes and tabs as '?',
// blanks at either end left off.
std::string posterName(const std::string& caller);

struct PostersRead {
  bool exists = false;                         // false: no file (none kept yet)
  std::map<std::string, std::string> posters;  // by posterKey
  std::string fault;                           // why the file cannot be read; empty when it was
};

PostersRead readPosters(const std::string& path);

// The file's text for posters; parsePosters reads it back, leaving off what
// is not in that form.
std::string formatPosters(const std::map<std::string, std::string>& posters);
std::map<std::string, std::string> parsePosters(const std::string& text);

// Who posted each entry of the wall: one name each, "" where none is kept.
std::vector<std::string> postersOf(const std::map<std::string, std::string>& posters,
                                   const WallEntry* entries, int count);

}  // namespace board
