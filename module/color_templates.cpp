#include "module/color_templates.h"

#include "host/host.h"
#include "templates/template_paint.h"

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
