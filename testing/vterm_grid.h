// A terminal emulator's screen (libvterm, 80 x 25) fed with bytes directly:
// what a caller's terminal shows for an encoder's output, cell by cell.
#pragma once

#include <cstdint>
#include <string>

#include "testing/screen_image.h"
#include "testing/vterm_cells.h"

class PtyScreen;

class VTermGrid {
 public:
  // utf8: the bytes are UTF-8; else each byte is one character, shown as the
  // Latin-1 character of its value (so a cell tells the byte). Bytes
  // 0x80-0x9F are then C1 controls to the emulator (0x9B is CSI), not
  // characters: a CP437 line's glyphs there cannot be shown by this grid.
  explicit VTermGrid(bool utf8);
  ~VTermGrid();
  VTermGrid(const VTermGrid&) = delete;
  VTermGrid& operator=(const VTermGrid&) = delete;

  void write(const std::string& bytes);

  // A cell: its character and its look as a PC attribute (bold on colours
  // 0-7 is the bright half; the default colours count as 7 on 0), read as
  // testing/vterm_cells.h reads it.
  using Cell = VTermPcCell;
  Cell cell(int column, int row) const;  // 1-based
  int cursorColumn() const;
  int cursorRow() const;

 private:
  bool utf8_;
  VTerm* vterm_;
  VTermScreen* screen_;
};

// The bytes as a caller sees them behind a BBS that turns every LF of a door's
// output into CR LF (ENiGMA½ does, as do other bridges).
std::string withLineFeedsReturning(const std::string& bytes);

// What a caller sees of a cell is its character and, unless it is a blank,
// its whole colour (foreground with its bright half, background, blink); a
// blank shows its background and nothing else. Empty when the grid's cell
// shows what the image's does (a CP437 byte as the terminal host sends it:
// its glyph on UTF-8, the byte itself or '?' for a control byte on an 8-bit
// line; 0x80-0x9F count as control bytes unless the line is CP437), else
// what differs.
std::string lookDifference(const VTermGrid::Cell& seen, const ScreenImage::Cell& wanted, bool utf8,
                           bool cp437 = true);
// The first cell where two terminals show different things, as text; empty if none.
std::string firstDifference(const VTermGrid& a, const VTermGrid& b);
// The first cell where a terminal, fed bytes or run at a pseudo-terminal,
// does not show the image; empty if none.
std::string firstDifference(const VTermGrid& seen, const ScreenImage& wanted, bool utf8,
                            bool cp437 = true);
std::string firstDifference(const PtyScreen& seen, const ScreenImage& wanted, bool utf8,
                            bool cp437 = true);
