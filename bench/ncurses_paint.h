// ncurses painting the same frames, for comparison: the bytes it sends for
// them on a terminal description (the benchmark uses TERM=ansi).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "door/tests/replay/replay.h"

// Each CP437 byte stands in as one printable ASCII character (the same byte
// always the same one), so every character costs one byte as on a CP437 line.
// A frame that holds a clear starts from a cleared screen (clearok); ncurses'
// own start-up output is not counted. -1 when ncurses cannot start.
long ncursesBytes(const std::vector<FrameTruth>& frames, FrameRange range, const std::string& term);
