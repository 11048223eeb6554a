// What both hosts do alike with text at the screen's edges.
#include "host/host_kit.h"

#include <gtest/gtest.h>

#include <string>

#include "door/terminal_screen.h"
#include "host/host.h"
#include "host/virtual/virtual_host.h"

namespace wall {

namespace {

// Drives the cursor to the edges of an 80 by 25 screen and checks where tabs, text and single
// cells leave it. The tab cases go through both the virtual host and the terminal encoder from the
// same start, so the two have to agree. The placement and clamping rules are tried on ScreenCursor
// directly, with no screen behind it. Column 81 means a full row whose wrap is still pending; on
// row 25 a tab stops at column 80 instead.
TEST(HostEdgesTest, TabsStopAtTheirStopAndAtTheBottomRightCorner) {
  struct Case {
    int column;
    int row;
    int endColumn;
    int endRow;
  } cases[] = {
      {1, 3, 9, 3},      // to the next stop
      {8, 3, 9, 3},      // one space
      {9, 3, 17, 3},     // a whole stop from a stop
      {77, 3, 81, 3},    // the row's end
      {79, 25, 80, 25},  // the bottom row ends before its last cell: nothing more to write
      {80, 25, 80, 25},
  };
  for (const auto& c : cases) {
    vhost::VirtualHost screen;
    host::HostContext context = screen.context();
    host::hostGotoXY(context, static_cast<int16_t>(c.column), static_cast<int16_t>(c.row));
    host::hostPrintf(context, "\t");
    EXPECT_EQ(screen.cursorColumn(), c.endColumn) << c.column << "," << c.row;
    EXPECT_EQ(screen.cursorRow(), c.endRow) << c.column << "," << c.row;

    door::TerminalScreen terminal(false);
    terminal.gotoXY(c.column, c.row);
    terminal.print("\t", 1);
    EXPECT_EQ(terminal.column(), c.endColumn) << c.column << "," << c.row;
    EXPECT_EQ(terminal.row(), c.endRow) << c.column << "," << c.row;
  }
}

// The one placement rule every host and encoder writes its cells by.
TEST(HostEdgesTest, ACellGoesAtTheCursorOnTheNextRowOrNowhere) {
  using Placement = templates::ScreenCursor::Placement;
  struct Case {
    int column, row;
    Placement placement;
    int endColumn, endRow;
  } cases[] = {
      {1, 1, Placement::kHere, 1, 1},        {80, 1, Placement::kHere, 80, 1},
      {81, 1, Placement::kNextRow, 1, 2},    {81, 24, Placement::kNextRow, 1, 25},
      {79, 25, Placement::kHere, 79, 25},    {80, 25, Placement::kDropped, 80, 25},
      {81, 25, Placement::kDropped, 81, 25},
  };
  for (const auto& c : cases) {
    templates::ScreenCursor cursor{c.column, c.row};
    // placeCell settles where the cell goes but does not step past it: from 80,1 the cursor stays
    // at 80,1, while from 81,1 the pending wrap is carried out and leaves it at 1,2.
    EXPECT_EQ(cursor.placeCell(), c.placement) << c.column << "," << c.row;
    EXPECT_EQ(cursor.column, c.endColumn) << c.column << "," << c.row;
    EXPECT_EQ(cursor.row, c.endRow) << c.column << "," << c.row;
  }
}

// Column and row are clamped separately, so -5,30 becomes 1,25. Column 81 is pulled back to 80, so
// placing the cursor cannot leave a wrap pending.
TEST(HostEdgesTest, APlacedCursorIsClampedOntoTheScreen) {
  struct Case {
    int column, row, endColumn, endRow;
  } cases[] = {
      {0, 0, 1, 1}, {-5, 30, 1, 25}, {81, 26, 80, 25}, {40, 12, 40, 12}, {80, 25, 80, 25},
  };
  for (const auto& c : cases) {
    templates::ScreenCursor cursor;
    cursor.place(c.column, c.row);
    EXPECT_EQ(cursor.column, c.endColumn) << c.column << "," << c.row;
    EXPECT_EQ(cursor.row, c.endRow) << c.column << "," << c.row;
  }
}

TEST(HostEdgesTest, TextPastTheRowGoesOnBelowButNeverScrolls) {
  vhost::VirtualHost screen;
  host::HostContext context = screen.context();
  host::hostGotoXY(context, 76, 24);
  host::hostPrintf(context, "abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(screen.text(76, 24, 5), "abcde");
  // Columns 76 to 80 take five letters and the other 21 start at column 1 of row 25.
  EXPECT_EQ(screen.rowText(25), "fghijklmnopqrstuvwxyz");
  hostGotoXY(context, 70, 25);
  hostPrintf(context, "0123456789ABCDEF");
  EXPECT_EQ(screen.text(70, 25, 11), "0123456789 ");  // column 80 of row 25 stays untouched
  // Digits fill columns 70 to 79 and the letters are dropped. An empty row 1 shows that they did
  // not wrap round to the top either.
  EXPECT_EQ(screen.rowText(1), "");
}

}  // namespace

}  // namespace wall
