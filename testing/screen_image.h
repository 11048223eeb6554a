// What a caller must see at a moment of a visit, as the virtual-screen host
// shows it: the 80 x 25 cells (CP437 byte, attribute) and the cursor. The
// replays hold a terminal's screen to it.
#pragma once

#include <cstdint>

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
