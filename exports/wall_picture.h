// The wall as the caller's screen shows it, as rows of cells: the title row and
// its rule, a blank row, every entry on two rows (number and painted line,
// then author and date) and the closing rule. The rows are taken from the
// wall screen's own picture (board/wall_screen.h), the one the door presents,
// so every file made of the wall outside the door (ANSI, plain text, HTML)
// shows the lines in the colours a caller sees.
#pragma once

#include <string>
#include <vector>

#include "board/wall_entry.h"
#include "board/wall_screen.h"
#include "templates/color_template.h"
#include "templates/template_paint.h"

namespace exports {

// The wall to draw: the entries oldest first, as the wall file holds them (at
// most the wall's nine), and the templates loaded from the template file
// (none: the no-template colour).
struct WallView {
  std::vector<board::WallEntry> entries;
  std::vector<templates::ColorTemplate> templates;
};

// The view of a wall as the wall module holds it.
WallView wallViewOf(const board::Wall& wall, const templates::ColorTemplate* templates,
                    int templateCount);

inline constexpr int kPictureColumns = 80;
// A row never fills column 80, so that a terminal that wraps at once does
// not add a line after it; only lines that tabs widen reach so far.
inline constexpr int kPictureWidth = 79;
inline constexpr templates::PaintedCell kBlankCell = {' ', 0x07};

using PictureRow = std::vector<templates::PaintedCell>;  // kPictureWidth cells

// The rows, top to bottom, and each row's role when roles is given. The
// entries' dates are in the local time zone, as the door shows them.
std::vector<PictureRow> drawWallPicture(const WallView& wall,
                                        std::vector<board::RowRole>* roles = nullptr);

// The row of cells of one template's sample, as the chooser shows it: its
// number and the chooser's sample text painted (n counted from 1).
PictureRow drawTemplateSample(const WallView& wall, int n);

}  // namespace exports
