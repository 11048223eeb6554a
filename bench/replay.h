// A recorded visit cut into frames: each frame is the output between two
// moments at which the host hands its output to the terminal (a key awaited,
// a pause, the end), and what the terminal must show then.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bench/encoders.h"
#include "bench/recorded_visit.h"

// What the caller must see at the end of a frame, as the virtual-screen host
// shows it: the 80 x 25 cells (CP437 byte, attribute) and the cursor.
struct ScreenImage {
  struct Cell {
    uint8_t ch = ' ';
    uint8_t attribute = 0x07;
  };
  Cell cells[25][80];
  int cursorColumn = 1;
  int cursorRow = 1;
  const Cell& at(int column, int row) const { return cells[row - 1][column - 1]; }
};

// How a frame ends: at a key awaited (a one-key choice or a key of a typed
// line), at a pause, or at the end of the visit.
enum class FrameEnd { kKey, kPause, kEnd };

struct FrameTruth {
  FrameEnd end = FrameEnd::kEnd;
  int clears = 0;  // "\f" in the frame
  // Absent between the keys of a typed line, which the virtual screen takes
  // in one go; present at every other frame's end.
  std::optional<ScreenImage> screen;
};

// The frames of a visit on the virtual-screen host.
std::vector<FrameTruth> truthFrames(const std::vector<HostCall>& calls);

// The same frames through an encoder: the bytes of each.
std::vector<std::string> encodeFrames(const std::vector<HostCall>& calls, Encoder& encoder);

// Frames first..last (inclusive) of screen n of a visit: the n-th (from 0)
// frame that holds a clear, up to the frame that ends at a key awaited or at
// the end of the visit.
struct FrameRange {
  std::size_t first;
  std::size_t last;
};
FrameRange screenFrames(const std::vector<FrameTruth>& frames, int n);

// The bytes of the encoded frames range.first..range.last, all told.
std::size_t bytesOf(const std::vector<std::string>& frames, FrameRange range);
