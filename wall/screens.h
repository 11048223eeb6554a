// The wall's two screens, the wall and the template chooser, in their frame:
// title row and rule at the top, rule and prompt row at the bottom.
#pragma once

#include <cstdint>

#include "wall/color_templates.h"
#include "wall/wall_entry.h"

// The command menu on the prompt row.
extern const char wallMenu[];
// The one line that names the wall's makers: on the title row, swept on the
// closing screen. A macro, since it is part of the title row's format; it
// therefore holds no "%".
#define MURIVEX_MAKERS_NOTICE "Made by the Murivex developers, 2026"
extern const char makersNotice[];

void drawHeader();
void drawFooter(const char* text);
// Clears the screen and draws wall, each entry in its template, with the
// command menu on row 24.
void showWall(const TemplateSet& templates, const Wall& wall);
// Clears the screen and draws every template's sample, with the chooser's
// prompt on row 24.
void chooseTemplate(const TemplateSet& templates);
