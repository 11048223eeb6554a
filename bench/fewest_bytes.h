// The fewest bytes that paint a screen's frames on an ANSI.SYS-class terminal
// under the terminal host's rules, found by search rather than by the
// encoder's own choices, as the yardstick the encoder is measured by.
//
// The rules (the encoder's, see terminal_screen.h):
// - Every "\f" is a real clear: SGR 0, ED 2, home (11 bytes); after it the
//   terminal shows blanks in 0x07, the cursor at 1,1.
// - At the end of each frame the terminal shows its cells (a blank only its
//   background) and has its cursor where the module's stands.
// - The cells that must change are written in reading order (row by row, left
//   to right), each once, in its own colour; a painter may also write again a
//   cell that shows right already, or clear the rest of a row (EL) in a
//   background. A colour goes out as an SGR of 0, 1, 5, 30-37, 40-47; the
//   cursor moves by CR, LF, BS, CUU/CUD/CUF/CUB or CUP, an LF only where it
//   makes no difference whether the line turns it into CR LF (on column 1, or
//   with a CR after it). After column 80 is written only a CUP places the
//   cursor; row 25 never gets an LF and its last cell is never written.
// The search is exact under these rules: a shortest path over (position,
// SGR state, the background of an EL on this row), across the frames of the
// screen with every SGR state a frame may end in. An encoder that follows the
// module's own order can come in under it only where the module writes a
// cell twice within one frame (the closing sweep relights a letter of the
// text it has just drawn): a painting in reading order writes each cell once.
#pragma once

#include <string>
#include <vector>

#include "door/tests/replay/replay.h"

struct FewestPainting {
  std::vector<std::string> frames;  // the bytes of each frame of the range
  std::size_t bytes() const;
};

// The fewest-bytes painting of frames range.first..range.last; the first
// frame must hold a clear, and each must end with a known screen whose
// cursor is on the screen (column 1-80).
FewestPainting fewestPainting(const std::vector<FrameTruth>& frames, FrameRange range, bool utf8);
