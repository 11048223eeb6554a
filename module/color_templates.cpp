#include "module/color_templates.h"

#include <cstring>
#include <string_view>

#include "board/record_file.h"
#include "host/host.h"
#include "templates/screen_picture.h"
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
  // The host as the pen of the one painting rule the wall's screens use.
  struct HostPen {
    HostContext& context;
    void setColor(uint8_t attribute) { hostSetColor(context, attribute); }
    void print(std::string_view t) {
      hostPrintf(context, "%.*s", static_cast<int>(t.size()), t.data());
    }
    void put(uint8_t c) { hostPutChar(context, static_cast<char>(c)); }
  } pen{context};
  paintTemplateAt(
      pen, paintingTemplate(templates.templateTable, templates.templateCount, templateIndex), text);
}
