/*
 * Gives the template painter shared with the wall's screens a pen whose calls go straight to the
 * host, so the text appears at the caller's cursor instead of in a picture.
 */
#include "module/color_templates.h"

#include <string_view>

#include "host/host.h"
#include "templates/screen_picture.h"
#include "templates/template_paint.h"

namespace wall {

void renderTemplateText(host::HostContext& context, const board::TemplateSet& templates,
                        const char* text, int16_t templateIndex) {
  // The host as the pen of the one painting rule the wall's screens use.
  struct HostPen {
    host::HostContext& context;
    void setColor(uint8_t attribute) { host::hostSetColor(context, attribute); }
    void print(std::string_view t) {
      // A string_view need not end in a terminator, so its length goes along as the precision.
      host::hostPrintf(context, "%.*s", static_cast<int>(t.size()), t.data());
    }
    void put(uint8_t c) { host::hostPutChar(context, static_cast<char>(c)); }
  } pen{context};
  templates::paintTemplateAt(
      pen,
      templates::paintingTemplate(templates.templateTable, templates.templateCount, templateIndex),
      text);
}

}  // namespace wall
