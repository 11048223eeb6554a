#include "module/screens.h"

#include <cstdint>

#include "host/host.h"

void presentPicture(HostContext& context, const ScreenPicture& picture, bool clear) {
  if (clear) hostPutString(context, "\f");
  // The host's cursor and colour as this presentation leaves them; unknown
  // at first.
  int column = 0;
  int row = 0;
  int colour = -1;
  auto moveTo = [&](int c, int r) {
    if (c != column || r != row)
      hostGotoXY(context, static_cast<int16_t>(c), static_cast<int16_t>(r));
    column = c;
    row = r;
  };
  auto colourTo = [&](uint8_t attribute) {
    if (attribute != colour) hostSetColor(context, attribute);
    colour = attribute;
  };
  for (int r = 1; r <= kScreenRows; ++r) {
    for (int c = 1; c <= kScreenColumns; ++c) {
      const ScreenPicture::Cell& cell = picture.at(c, r);
      if (cell.cleared) {
        // A clear reaches the end of the row, so one clear serves a run of
        // cells cleared alike; the cells drawn in it follow.
        const ScreenPicture::Cell* left = c > 1 ? &picture.at(c - 1, r) : nullptr;
        if (left == nullptr || !left->cleared || left->clearedIn != cell.clearedIn) {
          moveTo(c, r);
          colourTo(cell.clearedIn);
          hostClearEol(context);
        }
      }
      if (!cell.drawn) continue;
      moveTo(c, r);
      colourTo(cell.attribute);
      hostPutChar(context, static_cast<char>(cell.character));
      ++column;
    }
  }
  if (picture.column() > kScreenColumns) {
    // Behind the end of a row, where only writing its last cell leads: the
    // picture wrote it last, so it is written again.
    if (column != picture.column() || row != picture.row()) {
      const ScreenPicture::Cell& last = picture.at(kScreenColumns, picture.row());
      moveTo(kScreenColumns, picture.row());
      colourTo(last.attribute);
      hostPutChar(context, static_cast<char>(last.character));
    }
  } else {
    moveTo(picture.column(), picture.row());
  }
  colourTo(picture.color());
}

void drawFooter(HostContext& context, const char* text) {
  ScreenPicture footer;
  paintFooter(footer, text);
  presentPicture(context, footer, false);
}

void showWall(HostContext& context, const TemplateSet& templates, const Wall& wall) {
  ScreenPicture picture;
  paintWallScreen(picture, wall, templates.templateTable, templates.templateCount);
  presentPicture(context, picture, true);
}

void chooseTemplate(HostContext& context, const TemplateSet& templates) {
  ScreenPicture picture;
  paintChooserScreen(picture, templates.templateTable, templates.templateCount);
  presentPicture(context, picture, true);
}
