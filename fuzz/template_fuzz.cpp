// The template file loader, then every loaded record painting a text of every
// kind of byte, at every index in and around the table. Properties: whole
// records up to eighteen are loaded; painting never shows a colour the record
// does not hold in its 50 slots (nor reads past them); the terminal gets
// nothing but printable text and its own sequences.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "encoder_host.h"
#include "fuzz/fuzz_check.h"
#include "host/virtual/virtual_host.h"
#include "module/color_templates.h"

namespace {

// Words, every separator, a tab, bytes above 0x7F, and the host colour codes,
// which mean nothing to the painting but something to hostPrintf.
const char kText[] = "Wo-rd, \tx\x82\xff!(a)b\x01\x07z \"q\" end.";

constexpr uint8_t kBefore = 0x5A;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (f == nullptr) return 0;  // fmemopen refuses an empty buffer
  vhost::VirtualHost screen;
  host::HostContext onScreen = screen.context();
  board::TemplateSet templates;
  board::loadTemplates(f, templates);
  std::fclose(f);
  const int16_t templateCount = templates.templateCount;
  std::size_t whole = size / sizeof(templates::ColorTemplate);
  FUZZ_REQUIRE(templateCount == static_cast<int16_t>(whole > 18 ? 18 : whole), "loaded %d",
               templateCount);

  for (int index = -2; index <= templateCount + 1; ++index) {
    int slot = index > templateCount - 1 ? templateCount - 1 : index;
    if (slot < 0) slot = 0;
    std::set<int> allowed = {kBefore};
    if (templateCount == 0) {
      // Nothing loaded: one colour, light grey, through hostPrintf.
      allowed.insert({0x07, 0x09, 0x0F});
    } else {
      const templates::ColorTemplate& t = templates.templateTable[slot];
      int used = t.count < 1 ? 1 : (t.count > 50 ? 50 : t.count);
      for (int i = 0; i < used; ++i) allowed.insert(t.colors[i]);
      // The one-colour path hands the text to hostPrintf, whose colour codes apply.
      if (used == 1) {
        allowed.insert(0x09);
        allowed.insert(0x0F);
      }
    }
    host::hostPutString(onScreen, "\f");
    host::hostSetColor(onScreen, kBefore);
    host::hostGotoXY(onScreen, 1, 1);
    wall::renderTemplateText(onScreen, templates, kText, static_cast<int16_t>(index));
    for (int c = 1; c <= 80; ++c) {
      if (screen.cell(c, 1).ch == ' ' && screen.cell(c, 1).attribute == 0x07) continue;
      FUZZ_REQUIRE(allowed.count(screen.cell(c, 1).attribute) == 1, "index %d column %d: %02x",
                   index, c, screen.cell(c, 1).attribute);
    }
    for (bool utf8 : {true, false}) {
      EncoderHost terminal(utf8);
      host::HostContext onTerminal{terminal, screen.user, 1, ".", 0};
      wall::renderTemplateText(onTerminal, templates, kText, static_cast<int16_t>(index));
      std::string why;
      FUZZ_REQUIRE(onlyHostSequences(terminal.bytes(), utf8, &why), "%s", why.c_str());
    }
  }
  return 0;
}
