// The wall's two screens, the wall and the template chooser, in their frame:
// title row and rule at the top, rule and prompt row at the bottom.
#pragma once

#include <cstdint>

#include "board/screen_texts.h"
#include "board/wall_entry.h"
#include "host/host.h"
#include "module/color_templates.h"

// The command menu on the prompt row.
extern const char wallMenu[];
void drawHeader(HostContext& context);
void drawFooter(HostContext& context, const char* text);
// Clears the screen and draws wall, each entry in its template, with the
// command menu on row 24.
void showWall(HostContext& context, const TemplateSet& templates, const Wall& wall);
// Clears the screen and draws every template's sample, with the chooser's
// prompt on row 24.
void chooseTemplate(HostContext& context, const TemplateSet& templates);
