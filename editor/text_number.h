// Numbers typed as text, read the way the C library's atoi reads them.
//
// White space at the start (space, tab, line feed, vertical tab, form feed,
// carriage return) is skipped, an optional "+" or "-" sign is taken, then
// decimal digits up to the first byte that is not one; no digits give 0.
// The count and the colour values are both typed this way; what differs is
// how a value out of range is brought into range.
#pragma once

#include <cstdint>
#include <string_view>

namespace editor {

// The white space the numbers skip; the preview's words end at it too.
inline bool isWhiteSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// The number, then low if it is below low, high if above high.
int16_t boundedNumber(std::string_view text, int16_t low, int16_t high);

// The number modulo 256, negative numbers in two's complement: the colour byte
// a token stands for. Exact for any length of digits.
uint8_t colorByteOf(std::string_view text);

}  // namespace editor
