// The module's painting of template text through the host: the table itself
// is the board's (board/color_templates.h).
#pragma once

#include <cstdint>

#include "board/color_templates.h"
#include "host/host.h"

namespace wall {

// Paints text at the cursor with template templateIndex of templates (brought
// into the loaded range). Leaves the colour as the painting left it.
void renderTemplateText(host::HostContext& context, const board::TemplateSet& templates,
                        const char* text, int16_t templateIndex);

}  // namespace wall
