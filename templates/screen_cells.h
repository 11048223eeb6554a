// Where text falls on the 80 x 25 screen that never scrolls: the cursor's
// rule for the next cell, and how printed text (colour codes, tabs) becomes
// cells. Every host applies it, and so does the picture of a screen that is
// painted before any host shows it, so that both put each cell in one place.
#pragma once

#include <cstddef>
#include <cstdint>

#include "templates/host_colors.h"

namespace templates {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;

// Where a host's cursor stands on the screen that never scrolls, and where
// the next cell goes. 1-based; column 81 is past the end of the row, where
// writing column 80 leaves it.
struct ScreenCursor {
  // Where the next cell goes.
  enum class Placement {
    kHere,     // at the cursor
    kNextRow,  // the cursor was past the end of the row: now at column 1 of the next
    kDropped,  // nowhere: on the bottom row nothing goes into column 80 or beyond
  };

  int column = 1;
  int row = 1;

  // hostGotoXY: the position, clamped onto the screen.
  void place(int toColumn, int toRow);
  // Makes room for one cell. Past column 80 the cursor goes on at column 1 of
  // the next row, as a terminal wraps; the bottom row's last cell is never
  // written, since a terminal that wraps at once would scroll the whole
  // screen. The cell, once written, moves the cursor on (advance()).
  Placement placeCell();
  void advance() { ++column; }
};

// Walks hostPrintf output. A colour code calls onColor with its attribute; a
// tab calls onCell(' ') until the cursor reaches the next multiple-of-8
// column; every other byte calls onCell with the byte. column() tells where
// the host's cursor stands (1-based; 81 once the last column is written).
//
// Past column 80 a host goes on at column 1 of the next row, as a terminal
// does; on the bottom row it writes nothing into the last column and nothing
// beyond, so no text ever scrolls the screen.
template <class OnColor, class OnCell, class Column>
void walkPrintText(const char* text, std::size_t length, OnColor onColor, OnCell onCell,
                   Column column) {
  for (std::size_t i = 0; i < length; ++i) {
    auto byte = static_cast<uint8_t>(text[i]);
    if (isHostColorCode(byte)) {
      onColor(kHostColorAttributes[byte]);
    } else if (byte == '\t') {
      // Spaces up to the tab stop; a cell the host drops (the bottom row's
      // last column) ends the tab, since the cursor no longer moves.
      for (;;) {
        int before = column();
        onCell(uint8_t{' '});
        int after = column();
        if (after == before || (after - 1) % 8 == 0 || after > kScreenColumns) break;
      }
    } else {
      onCell(byte);
    }
  }
}

}  // namespace templates
