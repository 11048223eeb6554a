// A screen painted as a picture and then presented through the host shows
// what the same output calls made on the host directly show: every cell's
// character and colour, the cursor and the colour it leaves, whether the
// presentation clears first or draws over what the screen held.
#include "templates/screen_picture.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "host/host.h"
#include "host/virtual/virtual_host.h"
#include "module/screens.h"

namespace wall {

namespace {

// Both pens take the same calls: the host's free functions, or a picture.
struct HostPen {
  host::HostContext& context;
  void moveTo(int column, int row) {
    host::hostGotoXY(context, static_cast<int16_t>(column), static_cast<int16_t>(row));
  }
  void setColor(uint8_t attribute) { host::hostSetColor(context, attribute); }
  void print(const std::string& text) {
    host::hostPrintf(context, "%.*s", static_cast<int>(text.size()), text.data());
  }
  void put(uint8_t ch) { host::hostPutChar(context, static_cast<char>(ch)); }
  void clearToEnd() { host::hostClearEol(context); }
};

// A run of output calls from seed, at the screen's edges as often as in its
// middle: text with colour codes and tabs, single cells (control bytes
// included), colours, moves and clears to the end of the row.
template <class Pen>
void scribble(Pen& pen, unsigned seed) {
  std::mt19937 random(seed);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const int columns[] = {1, 2, 8, 9, 40, 73, 78, 79, 80};
  const int rows[] = {1, 2, 12, 23, 24, 25};
  for (int i = 0; i < 60; ++i) {
    switch (pick(6)) {
      case 0: {
        std::string text;
        const char choices[] =
            " \t\x01\x03\x07"
            "ab\xc4\xdb";
        for (int n = pick(20); n > 0; --n) text += choices[pick(sizeof choices - 1)];
        pen.print(text);
        break;
      }
      case 1:
        pen.put(static_cast<uint8_t>(pick(256)));
        break;
      case 2:
        pen.setColor(static_cast<uint8_t>(pick(256)));
        break;
      case 3:
        pen.moveTo(columns[pick(9)], rows[pick(6)]);
        break;
      case 4:
        pen.moveTo(1 + pick(80), 1 + pick(25));
        break;
      default:
        pen.clearToEnd();
    }
  }
}

// The screen both hosts held before: a colourful scribble of its own.
void underlay(vhost::VirtualHost& host) {
  host::HostContext context = host.context();
  host::hostPutString(context, "\f");
  HostPen pen{context};
  scribble(pen, 99);
}

std::string firstDifference(const vhost::VirtualHost& a, const vhost::VirtualHost& b) {
  for (int r = 1; r <= templates::kScreenRows; ++r) {
    for (int c = 1; c <= templates::kScreenColumns; ++c) {
      if (!(a.cell(c, r) == b.cell(c, r)))
        return "cell " + std::to_string(c) + "," + std::to_string(r);
    }
  }
  if (a.cursorColumn() != b.cursorColumn() || a.cursorRow() != b.cursorRow()) return "cursor";
  if (a.currentColor() != b.currentColor()) return "colour";
  return "";
}

TEST(ScreenPictureTest, PresentedPictureShowsWhatTheCallsShow) {
  for (bool clear : {true, false}) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
      vhost::VirtualHost direct;
      vhost::VirtualHost presented;
      underlay(direct);
      underlay(presented);

      host::HostContext onDirect = direct.context();
      if (clear) host::hostPutString(onDirect, "\f");
      // Where a picture begins: home, in light grey.
      host::hostGotoXY(onDirect, 1, 1);
      host::hostSetColor(onDirect, 0x07);
      HostPen pen{onDirect};
      scribble(pen, seed);

      templates::ScreenPicture picture;
      scribble(picture, seed);
      host::HostContext onPresented = presented.context();
      presentPicture(onPresented, picture, clear);

      ASSERT_EQ(firstDifference(direct, presented), "")
          << "seed " << seed << (clear ? ", cleared first" : ", over the screen");
    }
  }
}

}  // namespace

}  // namespace wall
