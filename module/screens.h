// The wall's two screens, the wall and the template chooser, shown through the
// host: painted once as pictures (board/wall_screen.h), then presented.
#pragma once

#include "board/screen_texts.h"
#include "board/wall_entry.h"
#include "board/wall_screen.h"
#include "host/host.h"
#include "module/color_templates.h"
#include "templates/screen_picture.h"

namespace wall {

// Draws what the picture holds through the host, row by row from the top and
// each row from the left: a row's clear (clearToEnd) where it was made, then
// every cell drawn, in its colour; the cursor and colour end as the picture
// leaves them. With clear, the screen is cleared first; without, only what the
// picture drew changes.
void presentPicture(host::HostContext& context, const templates::ScreenPicture& picture,
                    bool clear);
// Redraws the rule above the prompt row and text on the prompt row.
void drawFooter(host::HostContext& context, const char* text);
// Clears the screen and draws wall, each entry in its template, with the
// command menu on row 24.
void showWall(host::HostContext& context, const board::TemplateSet& templates,
              const board::Wall& wall);
// Clears the screen and draws every template's sample, with the chooser's
// prompt on row 24.
void chooseTemplate(host::HostContext& context, const board::TemplateSet& templates);

}  // namespace wall
