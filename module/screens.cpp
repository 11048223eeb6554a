#include "module/screens.h"

#include <cstdint>

#include "host/host.h"

namespace wall {

void presentPicture(host::HostContext& context, const templates::ScreenPicture& picture,
                    bool clear) {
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
  for (int r = 1; r <= templates::kScreenRows; ++r) {
    for (int c = 1; c <= templates::kScreenColumns; ++c) {
      const templates::ScreenPicture::Cell& cell = picture.at(c, r);
      if (cell.cleared) {
        // A clear reaches the end of the row, so one clear serves a run of
        // cells cleared alike; the cells drawn in it follow.
        const templates::ScreenPicture::Cell* left = c > 1 ? &picture.at(c - 1, r) : nullptr;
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
  if (picture.column() > templates::kScreenColumns) {
    // Behind the end of a row, where only writing its last cell leads: the
    // picture wrote it last, so it is written again.
    if (column != picture.column() || row != picture.row()) {
      const templates::ScreenPicture::Cell& last =
          picture.at(templates::kScreenColumns, picture.row());
      moveTo(templates::kScreenColumns, picture.row());
      colourTo(last.attribute);
      hostPutChar(context, static_cast<char>(last.character));
    }
  } else {
    moveTo(picture.column(), picture.row());
  }
  colourTo(picture.color());
}

void drawFooter(host::HostContext& context, const char* text) {
  templates::ScreenPicture footer;
  board::paintFooter(footer, text);
  presentPicture(context, footer, false);
}

void showWall(host::HostContext& context, const board::TemplateSet& templates,
              const board::Wall& wall) {
  templates::ScreenPicture picture;
  board::paintWallScreen(picture, wall, templates.templateTable, templates.templateCount);
  presentPicture(context, picture, true);
}

void chooseTemplate(host::HostContext& context, const board::TemplateSet& templates) {
  templates::ScreenPicture picture;
  board::paintChooserScreen(picture, templates.templateTable, templates.templateCount);
  presentPicture(context, picture, true);
}

}  // namespace wall
