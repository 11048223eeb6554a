#include "module/color_templates.h"

#include <cstring>

#include "board/record_file.h"
#include "host/host.h"
#include "templates/template_paint.h"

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

void renderTemplateText(HostContext& context, const TemplateSet& templates, const char* text,
                        int16_t templateIndex) {
  const ColorTemplate& tmpl =
      paintingTemplate(templates.templateTable, templates.templateCount, templateIndex);
  // One colour: the text printed as it is, colour codes and tabs included.
  if (paintedColours(tmpl) == 1) {
    hostSetColor(context, tmpl.colors[0]);
    hostPrintf(context, "%s", text);
    return;
  }
  // Word by word: a word's characters take the template's colours, a
  // separator shows in the colour current at it. The rule lives with the
  // template record, so the wall's files outside the door paint alike.
  for (const PaintedCell& cell : paintWords(text, tmpl, 0)) {
    if (cell.painted) hostSetColor(context, cell.attribute);
    hostPutChar(context, static_cast<char>(cell.character));
  }
}
