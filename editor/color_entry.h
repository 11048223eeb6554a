// The colour values of a template: read as one line, shown back in their own
// colours, and a saved template tried out on a sample sentence.
#pragma once

#include <cstdint>

#include "editor/console.h"
#include "templates/color_template.h"

namespace editor {

// What the preview paints.
inline constexpr const char* kPreviewSample =
    "This is a sample text to test the color definitions!";

// The attribute the echo and the preview leave set: light grey on black.
inline constexpr uint8_t kPlainAttribute = 0x07;

// The longest colour line kept; the rest of a longer line is dropped.
inline constexpr std::size_t kColorLineLimit = 255;

// Reads one line of comma-separated values and stores the first `count` into
// colors[0..count-1]. False, after the message to standard error, when the line
// holds no value or fewer than `count`: the program then ends with status 1.
bool readColorList(Console& console, const char* programName, uint8_t* colors, int16_t count);

// Writes each of the first `count` values in its own colour, then sets light grey.
void echoColors(Console& console, const uint8_t* colors, int16_t count);

// A blank line, then the sample painted with record `index` of `table`.
void previewTemplate(Console& console, const templates::ColorTemplate* table, int16_t index);

}  // namespace editor
