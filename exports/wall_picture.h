// The wall as the caller's screen shows it, as rows of cells: the title row and
// its rule, a blank row, every entry on two rows (number and painted line,
// then author and date) and the closing rule. Every file made of the wall
// outside the door (ANSI, plain text, HTML) is drawn from this one picture, so
// each shows the lines in the colours a caller sees.
#pragma once

#include <string>
#include <vector>

#include "board/wall_entry.h"
#include "templates/color_template.h"
#include "templates/template_paint.h"

// The wall to draw: the entries oldest first, as the wall file holds them, and
// the templates loaded from the template file (none: the no-template colour).
struct WallView {
  std::vector<WallEntry> entries;
  std::vector<ColorTemplate> templates;
};

// The view of a wall as the wall module holds it.
WallView wallViewOf(const Wall& wall, const ColorTemplate* templates, int templateCount);

inline constexpr int kPictureColumns = 80;
// A row never fills column 80, so that a terminal that wraps at once does
// not add a line after it; only lines that tabs widen reach so far.
inline constexpr int kPictureWidth = 79;
inline constexpr PaintedCell kBlankCell = {' ', 0x07};

using PictureRow = std::vector<PaintedCell>;  // kPictureWidth cells

// What a row of the picture is: the wall's own rows (title, rules, author and
// date, the empty wall's message), drawn in the wall's colours, or an entry's
// line, painted in the colours its template gives.
enum class RowRole { kTitle, kRule, kBlank, kEmptyWall, kLine, kAuthor };

// The rows, top to bottom, and each row's role when roles is given. The
// entries' dates are in the local time zone, as the door shows them.
std::vector<PictureRow> drawWallPicture(const WallView& wall,
                                        std::vector<RowRole>* roles = nullptr);

// The row of cells of one template's sample, as the chooser shows it: its
// number and the chooser's sample text painted (n counted from 1).
PictureRow drawTemplateSample(const WallView& wall, int n);
