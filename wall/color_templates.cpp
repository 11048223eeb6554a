#include "wall/color_templates.h"

#include <cstring>

#include "wall/host/host.h"
#include "wall/record_file.h"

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

std::string loadTemplates(std::FILE* templateFile, TemplateSet& templates) {
  templates.templateCount = 0;
  while (templates.templateCount != kMaxTemplates) {
    RecordRead got = readRecord(templateFile, &templates.templateTable[templates.templateCount],
                                sizeof(ColorTemplate));
    if (got == RecordRead::kEnd) break;
    if (got == RecordRead::kError) {
      char line[64];
      std::snprintf(line, sizeof line, "File IO error reading record '%d'",
                    static_cast<int>(templates.templateCount));
      return line;
    }
    ++templates.templateCount;
  }
  return "";
}

void renderTemplateText(const TemplateSet& templates, const char* text, int16_t templateIndex) {
  int index = templateIndex;
  if (index > templates.templateCount - 1) index = templates.templateCount - 1;
  if (index < 0) index = 0;
  const ColorTemplate& tmpl =
      templates.templateCount == 0 ? kNoTemplate : templates.templateTable[index];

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
