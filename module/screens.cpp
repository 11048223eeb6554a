#include "module/screens.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "host/host.h"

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

namespace {

const char kChooserPrompt[] = "\x07Select a color template: ";

}  // namespace

void drawHeader() {
  hostGotoXY(1, 1);
  hostPrintf("%s", kTitleRow);
  hostGotoXY(1, 2);
  hostPrintf("%s", wallRule().c_str());
}

void drawFooter(const char* text) {
  hostGotoXY(1, 23);
  hostPrintf("\x01%s", wallRule().c_str());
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
    hostGotoXY(kEmptyWallColumn, kEmptyWallRow);
    hostPrintf("%s", kEmptyWallText);
  }
  for (int k = 1; k <= count; ++k) {
    const WallEntry& entry = entries[count - k];
    int row = 2 * k + 2;
    hostGotoXY(2, static_cast<int16_t>(row));
    hostSetColor(kNumberColor);
    hostPrintf("%2d. ", k);
    renderTemplateText(templates, textOf(entry).c_str(), entry.templateIndex);

    hostSetColor(kAuthorColor);
    hostGotoXY(1, static_cast<int16_t>(row + 1));
    hostPrintf("%s", authorRowOf(entry).c_str());
  }
  drawFooter(wallMenu);
}

void chooseTemplate(const TemplateSet& templates) {
  hostPutString("\f");
  drawHeader();
  for (int i = 0; i < templates.templateCount; ++i) {
    hostGotoXY(2, static_cast<int16_t>(4 + i));
    hostSetColor(kNumberColor);
    hostPrintf("%2d. ", i + 1);
    renderTemplateText(templates, kChooserSample, static_cast<int16_t>(i));
  }
  drawFooter(kChooserPrompt);
}
