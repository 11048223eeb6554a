// The module's colour templates: loaded once from the template file, then used
// to paint every wall line and every sample of the chooser, word by word.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "host/host.h"
#include "templates/color_template.h"

// The templates of one visit, as loaded.
struct TemplateSet {
  ColorTemplate templateTable[kMaxTemplates] = {};
  int16_t templateCount = 0;
};

// Reads at most 18 whole records from a file opened for reading into
// templates; the file stays open. "" when it went well, else the caller's
// line for the record that could not be read.
std::string loadTemplates(std::FILE* templateFile, TemplateSet& templates);

// Paints text at the cursor with template templateIndex of templates (brought
// into the loaded range). Leaves the colour as the painting left it.
void renderTemplateText(HostContext& context, const TemplateSet& templates, const char* text,
                        int16_t templateIndex);
