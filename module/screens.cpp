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

void drawHeader(HostContext& context) {
  hostGotoXY(context, 1, 1);
  hostPrintf(context, "%s", kTitleRow);
  hostGotoXY(context, 1, 2);
  hostPrintf(context, "%s", wallRule().c_str());
}

void drawFooter(HostContext& context, const char* text) {
  hostGotoXY(context, 1, 23);
  hostPrintf(context, "\x01%s", wallRule().c_str());
  hostGotoXY(context, 1, 24);
  hostClearEol(context);
  hostPrintf(context, "%s", text);
}

void showWall(HostContext& context, const TemplateSet& templates, const Wall& wall) {
  const WallEntry* entries = wall.wallEntries;
  int count = wall.wallCount;
  hostPutString(context, "\f");
  drawHeader(context);
  if (count == 0) {
    hostGotoXY(context, kEmptyWallColumn, kEmptyWallRow);
    hostPrintf(context, "%s", kEmptyWallText);
  }
  for (int k = 1; k <= count; ++k) {
    const WallEntry& entry = entries[count - k];
    int row = 2 * k + 2;
    hostGotoXY(context, 2, static_cast<int16_t>(row));
    hostSetColor(context, kNumberColor);
    hostPrintf(context, "%2d. ", k);
    renderTemplateText(context, templates, textOf(entry).c_str(), entry.templateIndex);

    hostSetColor(context, kAuthorColor);
    hostGotoXY(context, 1, static_cast<int16_t>(row + 1));
    hostPrintf(context, "%s", authorRowOf(entry).c_str());
  }
  drawFooter(context, wallMenu);
}

void chooseTemplate(HostContext& context, const TemplateSet& templates) {
  hostPutString(context, "\f");
  drawHeader(context);
  for (int i = 0; i < templates.templateCount; ++i) {
    hostGotoXY(context, 2, static_cast<int16_t>(4 + i));
    hostSetColor(context, kNumberColor);
    hostPrintf(context, "%2d. ", i + 1);
    renderTemplateText(context, templates, kChooserSample, static_cast<int16_t>(i));
  }
  drawFooter(context, kChooserPrompt);
}
