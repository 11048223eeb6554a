/*
 * Reads decimal numbers without overflowing: the two lenient readers share takeSign and stop at
 * the first non-digit, while readDigits refuses the whole text for one.
 */
#include "term/decimal.h"

namespace term {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Skips the white space and the sign; leaves text at the first digit.
bool takeSign(std::string_view& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  text.remove_prefix(i);
  return negative;
}

}  // namespace

uint32_t readDecimal(std::string_view text) {
  bool negative = takeSign(text);
  uint32_t value = 0;
  for (char c : text) {
    if (!isDigit(c)) break;
    value = value * 10u + static_cast<uint32_t>(c - '0');
  }
  // Unsigned subtraction wraps by definition, so "-1" gives 0xFFFFFFFF.
  return negative ? 0u - value : value;
}

int32_t readDecimalBounded(std::string_view text, int32_t low, int32_t high) {
  bool negative = takeSign(text);
  // Past the 32-bit range every number lands on a bound: stop growing there.
  int64_t magnitude = 0;
  for (char c : text) {
    if (!isDigit(c)) break;
    // The last step taken starts from at most 2^33, so the result stays far within 64 bits yet
    // beyond either 32-bit bound.
    if (magnitude <= INT64_C(1) << 33) magnitude = magnitude * 10 + (c - '0');
  }
  int64_t value = negative ? -magnitude : magnitude;
  if (value < low) return low;
  if (value > high) return high;
  return static_cast<int32_t>(value);
}

std::optional<uint64_t> readDigits(std::string_view text, uint64_t maximum) {
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (!isDigit(c)) return std::nullopt;
    // Growth ends at maximum, but the loop runs on so that a later non-digit is still refused.
    // With maximum 255, "999" goes 9, 99, 999 and is cut to 255.
    if (value < maximum) value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > maximum) value = maximum;
  }
  return value;
}

}  // namespace term
