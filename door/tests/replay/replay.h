// A recorded visit cut into frames: each frame is the output between two
// moments at which the host hands its output to the terminal (a key awaited,
// a pause, the end), and what the terminal must show then.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "door/tests/replay/encoders.h"
#include "testing/host_calls.h"
#include "testing/screen_image.h"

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
