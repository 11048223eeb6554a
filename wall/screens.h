// The wall's two screens, the wall and the template chooser, in their frame:
// title row and rule at the top, rule and prompt row at the bottom.
#pragma once

#include <cstdint>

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
void showWall(const WallEntry entries[kMaxWallEntries], int16_t count);
void chooseTemplate();
