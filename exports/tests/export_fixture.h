// A wall drawn both ways: on the virtual screen by the wall's own screen code,
// and as the exports' picture, from the same records and templates.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "exports/wall_picture.h"
#include "host/virtual/virtual_host.h"
#include "module/color_templates.h"
#include "module/screens.h"

namespace exports {

inline templates::ColorTemplate makeTemplate(const std::vector<uint8_t>& colours, uint8_t restart) {
  templates::ColorTemplate t{};
  t.count = static_cast<int8_t>(colours.size());
  t.restart = restart;
  for (std::size_t i = 0; i < colours.size() && i < 50; ++i) t.colors[i] = colours[i];
  return t;
}

inline board::WallEntry makeEntry(const std::string& text, const std::string& author, uint32_t when,
                                  int8_t templateIndex) {
  board::WallEntry e{};
  std::memcpy(e.text, text.data(), std::min(text.size(), sizeof e.text));
  std::memcpy(e.author, author.data(), std::min(author.size(), sizeof e.author));
  board::setEntryTime(e, when);
  e.templateIndex = templateIndex;
  return e;
}

// Puts the view's templates into the module's table and draws the wall screen.
inline void showOnVirtualScreen(vhost::VirtualHost& host, const WallView& view) {
  board::TemplateSet templates;
  templates.templateCount = static_cast<int16_t>(view.templates.size());
  for (std::size_t i = 0; i < view.templates.size(); ++i)
    templates.templateTable[i] = view.templates[i];
  board::Wall wall;
  wall.wallCount = static_cast<int16_t>(view.entries.size());
  for (std::size_t i = 0; i < view.entries.size(); ++i) wall.wallEntries[i] = view.entries[i];
  host::HostContext context = host.context();
  wall::showWall(context, templates, wall);
}

// A wall that uses every painting path: colours that run on and restart,
// backgrounds, blink, one colour with a tab, high bytes, an index out of range.
inline WallView sampleWall() {
  WallView wall;
  wall.templates = {
      makeTemplate({0x0C, 0x0E, 0x0A, 0x0B, 0x09}, 0),
      makeTemplate({0x1F, 0x2E, 0x4F, 0x8D}, 1),
      makeTemplate({0x0B}, 0),
      makeTemplate({0x6E, 0x70, 0x3C}, 0),
  };
  wall.entries = {
      makeEntry("The oldest line, all in one colour\twith a tab", "Grandpa", 826621500, 2),
      makeEntry("Blocks \xDB\xDB\xDB\xDB and shades \xB0\xB1\xB2 on the wall!", "Artist",
                1700000000, 0),
      makeEntry("Restart at every word: colours, backgrounds & blink", "Sysop", 1700003600, 1),
      makeEntry("caf\x82 na\x8Bve \x9B 100% <b>&amp;</b>", "A \"quoted\" author", 1750000000, 3),
      makeEntry("Index far out of range paints with the last", "Nobody", 1760000000, 100),
  };
  return wall;
}

}  // namespace exports
