/*
 * Paints the wall screen and the template chooser into a picture of the screen. Both share a
 * header on rows 1 and 2 and a footer on rows 23 and 24, and both draw numbered lines through the
 * same helper, so a template looks alike in either. Painting the wall also returns which row holds
 * what.
 */
#include "board/wall_screen.h"

#include <cstdio>

#include "board/screen_texts.h"
#include "templates/template_paint.h"

namespace board {

// Colour codes are written as separate literals where a hex digit follows,
// since "\x03A" would be read as the one byte 0x3A.
const char wallMenu[] =
    " \x07[\x03"
    "A\x07] \x04"
    "Add your line   "
    "\x07[\x03"
    "D\x07] \x04"
    "Delete a line   "
    "\x07[\x03"
    "R\x07] \x04"
    "Redraw screen   "
    "\x07[\x03"
    "Q\x07/\x03"
    "Enter\x07] \x04"
    "Quit";

const char kChooserPrompt[] = "\x07Select a color template: ";

namespace {

// The entry's number from column 2, then its text painted in its template.
void paintNumbered(templates::ScreenPicture& picture, int row, int number, const std::string& text,
                   const templates::ColorTemplate& tmpl) {
  picture.moveTo(2, row);
  picture.setColor(kNumberColor);
  char label[16];
  // Padding to two digits makes " 1. " and "10. " equally wide, so the painted text starts in
  // column 6 either way.
  std::snprintf(label, sizeof label, "%2d. ", number);
  picture.print(label);
  templates::paintTemplateAt(picture, tmpl, text);
}

}  // namespace

void paintHeader(templates::ScreenPicture& picture) {
  picture.moveTo(1, 1);
  picture.print(kTitleRow);
  picture.moveTo(1, 2);
  picture.print(wallRule());
}

void paintFooter(templates::ScreenPicture& picture, const char* text) {
  picture.moveTo(1, 23);
  picture.print("\x01" + wallRule());
  picture.moveTo(1, 24);
  // The row is cleared first so that a shorter text leaves no tail of a longer one.
  picture.clearToEnd();
  picture.print(text);
}

std::vector<WallRow> paintWallScreen(templates::ScreenPicture& picture, const Wall& wall,
                                     const templates::ColorTemplate* templates, int count) {
  std::vector<WallRow> rows = {{1, RowRole::kTitle}, {2, RowRole::kRule}, {3, RowRole::kBlank}};
  paintHeader(picture);
  int entries = wall.wallCount;
  if (entries == 0) {
    picture.moveTo(kEmptyWallColumn, kEmptyWallRow);
    picture.print(kEmptyWallText);
    rows.push_back({kEmptyWallRow, RowRole::kEmptyWall});
  }
  for (int k = 1; k <= entries; ++k) {
    // Number 1 is the newest: with five entries it reads slot 4, and number 5 reads slot 0.
    const WallEntry& entry = wall.wallEntries[entries - k];
    // Each entry takes two rows: number 1 has rows 4 and 5, number 9 has 20 and 21, just above the
    // blank row 22.
    int row = 2 * k + 2;
    paintNumbered(picture, row, k, textOf(entry),
                  templates::paintingTemplate(templates, count, entry.templateIndex));
    picture.setColor(kAuthorColor);
    picture.moveTo(1, row + 1);
    picture.print(authorRowOf(entry));
    rows.push_back({row, RowRole::kLine});
    rows.push_back({row + 1, RowRole::kAuthor});
  }
  // Row 22 is below the last entry's row and stays blank.
  rows.push_back({22, RowRole::kBlank});
  // Rows an incomplete wall leaves unused get no record: two entries end at row 7, and the list
  // then goes on at 22.
  rows.push_back({23, RowRole::kRule});
  paintFooter(picture, wallMenu);
  return rows;
}

void paintTemplateSample(templates::ScreenPicture& picture, int row, int n,
                         const templates::ColorTemplate* templates, int count) {
  paintNumbered(picture, row, n, kChooserSample,
                templates::paintingTemplate(templates, count, n - 1));
}

void paintChooserScreen(templates::ScreenPicture& picture,
                        const templates::ColorTemplate* templates, int count) {
  paintHeader(picture);
  // Samples start at row 4, so 19 of them reach row 22; a twentieth would share row 23 with the
  // footer's rule.
  for (int n = 1; n <= count; ++n) paintTemplateSample(picture, 3 + n, n, templates, count);
  paintFooter(picture, kChooserPrompt);
}

}  // namespace board
