// The module's colour templates: loaded once from the template file, then used
// to paint every wall line and every sample of the chooser, word by word.
#pragma once

#include <cstdint>
#include <cstdio>

#include "templates/color_template.h"

extern ColorTemplate templateTable[kMaxTemplates];
extern int16_t templateCount;

// The characters that end a word besides white space.
extern const char wordSeparators[];

// Reads at most 18 records from a file opened with "rb" and closes it. A read
// error is reported and ends the module.
void loadTemplates(std::FILE* templateFile);

// Paints text at the cursor with template templateIndex (brought into the
// loaded range). Leaves the colour as the painting left it.
void renderTemplateText(const char* text, int16_t templateIndex);
