/*
 * Draws both full screens by cursor position, in the order clear, header, numbered rows, footer.
 * The wall is stored oldest first but listed newest first, so the number shown to the caller
 * counts back from the end of the array. The footer comes last and leaves the cursor behind the
 * row 24 text, where an answer can be typed.
 */
#include "wall/screens.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "wall/host/host.h"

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

const char makersNotice[] = MURIVEX_MAKERS_NOTICE;

namespace {

const char kChooserSample[] = "This is how the just-entered-text will look like...";
const char kChooserPrompt[] = "\x07Select a color template: ";

std::string rule() {
  return std::string(77, '\xC4');
}

}  // namespace

void drawHeader() {
  hostGotoXY(1, 1);
  hostPrintf("\x03%s \x01v%s \x07 " MURIVEX_MAKERS_NOTICE "\x01", "Murivex", "1.0");
  hostGotoXY(1, 2);
  hostPrintf("%s", rule().c_str());
}

void drawFooter(const char* text) {
  hostGotoXY(1, 23);
  hostPrintf("\x01%s", rule().c_str());
  hostGotoXY(1, 24);
  hostClearEol();
  hostPrintf("%s", text);
}

void showWall(const TemplateSet& templates, const Wall& wall) {
  const WallEntry* entries = wall.wallEntries;
  int count = wall.wallCount;
  hostPutString("\f");
  drawHeader();
  if (count == 0) {
    hostGotoXY(29, 11);
    hostPrintf("Nothing on the wall!");
  }
  // Number k stands for entries[count - k]: with 5 entries, 1 is entries[4], the newest. Deleting
  // by number relies on the same mapping. Each entry takes two rows from row 4 on, so the ninth
  // fills rows 20 and 21, above the rule on row 23.
  for (int k = 1; k <= count; ++k) {
    const WallEntry& entry = entries[count - k];
    int row = 2 * k + 2;
    hostGotoXY(2, static_cast<int16_t>(row));

    // Stays empty if localtime fails; the row below then pads it with blanks.
    char date[22] = "";
    std::time_t when = entryTime(entry);
    if (const std::tm* local = std::localtime(&when)) {
      // Two-digit years are the wall's own look: the date must be 20 characters.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-y2k"
      std::strftime(date, 21, "at %H:%M on %m/%d/%y", local);
#pragma GCC diagnostic pop
    }

    hostSetColor(0x0C);
    hostPrintf("%2d. ", k);
    renderTemplateText(templates, textOf(entry).c_str(), entry.templateIndex);

    char authorRow[100];
    // 56 + 21 columns give 77, the width of the rule, with both parts set flush right.
    std::snprintf(authorRow, sizeof authorRow, "%56s%21s", authorOf(entry).c_str(), date);
    hostSetColor(0x08);
    hostGotoXY(1, static_cast<int16_t>(row + 1));
    hostPrintf("%s", authorRow);
  }
  drawFooter(wallMenu);
}

void chooseTemplate(const TemplateSet& templates) {
  hostPutString("\f");
  drawHeader();
  for (int i = 0; i < templates.templateCount; ++i) {
    hostGotoXY(2, static_cast<int16_t>(4 + i));
    hostSetColor(0x0C);
    // Shown from 1, while the template index starts at 0.
    hostPrintf("%2d. ", i + 1);
    renderTemplateText(templates, kChooserSample, static_cast<int16_t>(i));
  }
  drawFooter(kChooserPrompt);
}
