#include "editor/text_number.h"

#include "term/decimal.h"

namespace editor {

int16_t boundedNumber(std::string_view text, int16_t low, int16_t high) {
  return static_cast<int16_t>(term::readDecimalBounded(text, low, high));
}

uint8_t colorByteOf(std::string_view text) {
  // The low byte of the number modulo 2^32 is the number modulo 256.
  return static_cast<uint8_t>(term::readDecimal(text));
}

}  // namespace editor
