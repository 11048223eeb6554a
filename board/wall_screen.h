// The wall's two screens, the wall and the template chooser, painted once as
// pictures of cells in their frame: title row and rule at the top, rule and
// prompt row at the bottom. The door presents these pictures through its host;
// the files made of the wall outside the door render the wall's picture, so
// both show every cell alike.
#pragma once

#include <vector>

#include "board/wall_entry.h"
#include "templates/color_template.h"
#include "templates/screen_picture.h"

namespace board {

// The command menu and the chooser's prompt, on the prompt row.
extern const char wallMenu[];
extern const char kChooserPrompt[];

// What a row of the wall is: the wall's own rows (title, rules, author and
// date, the empty wall's message), drawn in the wall's colours, or an entry's
// line, painted in the colours its template gives.
enum class RowRole { kTitle, kRule, kBlank, kEmptyWall, kLine, kAuthor };

// A row of the screen that belongs to the wall itself, and what it is.
struct WallRow {
  int row;  // on the screen, from 1
  RowRole role;
};

// The title row and the rule under it.
void paintHeader(templates::ScreenPicture& picture);
// The rule above the prompt row, and text on the prompt row, cleared first.
void paintFooter(templates::ScreenPicture& picture, const char* text);

// The wall screen on a fresh picture: every entry (entries oldest first, as
// the wall file holds them) numbered newest first in its template (templates
// as loaded, count of them), with the command menu on row 24. The entries'
// dates are in the local time zone. The wall's rows, top to bottom down to
// the closing rule, with a blank row before that rule, are the returned rows.
std::vector<WallRow> paintWallScreen(templates::ScreenPicture& picture, const Wall& wall,
                                     const templates::ColorTemplate* templates, int count);

// The chooser on a fresh picture: every template's sample, with the chooser's
// prompt on row 24.
void paintChooserScreen(templates::ScreenPicture& picture,
                        const templates::ColorTemplate* templates, int count);

// Template n's number and its painted sample on row of picture, as the
// chooser shows it (n counted from 1, the templates brought into range as
// for an entry).
void paintTemplateSample(templates::ScreenPicture& picture, int row, int n,
                         const templates::ColorTemplate* templates, int count);

}  // namespace board
