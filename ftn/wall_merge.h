// Where network lines join a wall: the wall keeps its newest nine lines by
// time, in time order, whatever order the packets brought them in, and no
// line twice. Pure functions: the caller applies them to the wall file under
// the same lock as every other change.
#pragma once

#include <cstdint>
#include <vector>

#include "board/wall_entry.h"
#include "ftn/packet.h"

namespace ftn {

// The wall entry a network line shows as: its text as sent, its author
// followed by "@" and the board it came from, within the 35 characters (the
// board's name cut to what the author leaves but kept to 16 at least, then the
// author cut to what is left; the board's address where its Origin line gave
// no name), its time (its arrival, when it came dated ahead of this
// board's clock) and its template number as sent (the wall brings an index its templates lack into
// range when it paints the line).
board::WallEntry networkEntry(const NetLine& line);

// The wall (entries, oldest first, at most nine) with the lines added: all of
// them sorted by time (equal times by their bytes, so that every board orders
// them alike), a line equal in all its bytes to one already there dropped,
// the newest nine kept. A line of the wall equal to one of keep (the lines a
// caller added in this visit) is never pushed off: the oldest other line goes
// instead. Returns the new count; entries is rewritten.
int16_t mergeLines(board::WallEntry entries[board::kMaxWallEntries], int16_t count,
                   const std::vector<board::WallEntry>& lines,
                   const std::vector<board::WallEntry>& keep = {});

}  // namespace ftn
