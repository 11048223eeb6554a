#include "editor/text_number.h"

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Skips the white space and the sign; leaves `text` at the first digit.
bool takeSign(std::string_view& text) {
  std::size_t i = 0;
  while (i < text.size() && isWhiteSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  text.remove_prefix(i);
  return negative;
}

}  // namespace

int16_t boundedNumber(std::string_view text, int16_t low, int16_t high) {
  bool negative = takeSign(text);
  // Any magnitude past the 16-bit range lands on a bound; stop growing there.
  long magnitude = 0;
  for (char c : text) {
    if (!isDigit(c)) break;
    if (magnitude < 100000) magnitude = magnitude * 10 + (c - '0');
  }
  long value = negative ? -magnitude : magnitude;
  if (value < low) return low;
  if (value > high) return high;
  return static_cast<int16_t>(value);
}

uint8_t colorByteOf(std::string_view text) {
  bool negative = takeSign(text);
  // Arithmetic modulo 256 all the way gives the low byte of the whole number.
  unsigned value = 0;
  for (char c : text) {
    if (!isDigit(c)) break;
    value = (value * 10 + static_cast<unsigned>(c - '0')) & 0xFF;
  }
  if (negative) value = (0x100 - value) & 0xFF;
  return static_cast<uint8_t>(value);
}
