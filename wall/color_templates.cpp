#include "wall/color_templates.h"

#include <cstring>

#include "wall/host/host.h"
#include "wall/record_file.h"

ColorTemplate templateTable[kMaxTemplates];
int16_t templateCount = 0;

const char wordSeparators[] = "`~!@#$%^&*()_+|\\=-[]{};':\"/?.,<>";

namespace {

// What paints when the template file held no record: light grey, one colour.
constexpr ColorTemplate kNoTemplate = {1, 0, {0x07}};

bool isWhiteSpace(uint8_t c) {
  return c == ' ' || (c >= 0x09 && c <= 0x0D);
}

bool isSeparator(uint8_t c) {
  return isWhiteSpace(c) || (c != 0 && std::strchr(wordSeparators, c) != nullptr);
}

}  // namespace

void loadTemplates(std::FILE* templateFile) {
  templateCount = 0;
  while (templateCount != kMaxTemplates && readRecord(templateFile, &templateTable[templateCount],
                                                      sizeof(ColorTemplate), templateCount)) {
    ++templateCount;
  }
  std::fclose(templateFile);
}

void renderTemplateText(const char* text, int16_t templateIndex) {
  int index = templateIndex;
  if (index > templateCount - 1) index = templateCount - 1;
  if (index < 0) index = 0;
  const ColorTemplate& tmpl = templateCount == 0 ? kNoTemplate : templateTable[index];

  // The editor writes 1 to 49 colours. A record edited by other means is
  // painted inside its 50 colour slots: no count above 50, and none below 1,
  // which paints in its first colour.
  int count = tmpl.count;
  if (count > kTemplateColorSlots) count = kTemplateColorSlots;
  if (count < 1) count = 1;

  if (count == 1) {
    hostSetColor(tmpl.colors[0]);
    hostPrintf("%s", text);
    return;
  }

  int colour = 0;
  bool inWord = false;
  for (const char* p = text; *p != '\0'; ++p) {
    auto c = static_cast<uint8_t>(*p);
    if (isSeparator(c)) {
      inWord = false;
      if (c == '\t') {
        hostPrintf("    ");
      } else {
        hostPutChar(*p);
      }
      continue;
    }
    if (!inWord) {
      inWord = true;
      if (tmpl.restart != 0) colour = 0;
    }
    hostSetColor(tmpl.colors[colour]);
    hostPutChar(*p);
    // Restarting colours stop at the last one for the rest of a long word;
    // running colours go round.
    if (tmpl.restart != 0) {
      if (colour < count - 1) ++colour;
    } else {
      colour = (colour + 1) % count;
    }
  }
}
