// The colour template record and the template file that holds it.
//
// The editor writes the file, the wall module reads it; this header is the only
// thing the two programs share. A record is a plain byte image: the file is the
// records back to back, record n at byte 52 * n, no header, no trailer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace templates {

// One colour template: how a line of text is painted.
struct ColorTemplate {
  // Number of colours in use, read as signed 8-bit. The editor writes 1 to 49.
  int8_t count;
  // Nonzero: colouring starts again with the first colour at every word.
  // Zero: the colours run on through the whole text.
  uint8_t restart;
  // Colour attributes in the PC text-mode layout (bits 0-3 foreground, 4-6
  // background, 7 blink). Only the first `count` carry meaning.
  uint8_t colors[50];
};

static_assert(sizeof(ColorTemplate) == 52, "a template record is 52 bytes on disk");
static_assert(offsetof(ColorTemplate, count) == 0);
static_assert(offsetof(ColorTemplate, restart) == 1);
static_assert(offsetof(ColorTemplate, colors) == 2);

// Records a template file holds at most; the editor stops and the module stops reading there.
inline constexpr int kMaxTemplates = 18;
// Size of one record in the file.
inline constexpr std::size_t kTemplateRecordSize = sizeof(ColorTemplate);
// Number of colour slots in a record.
inline constexpr int kTemplateColorSlots = 50;
// Colours the editor lets an operator put in one template.
inline constexpr int kMinTemplateColors = 1;
inline constexpr int kMaxTemplateColors = 49;
// Name of the file the editor writes; the sysop installs it as <module>.DEF.
inline constexpr const char* kTemplateFileName = "COLOR.DEF";

}  // namespace templates
