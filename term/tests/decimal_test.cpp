/*
 * Checks three readers of decimal text that treat odd input differently. readDecimal and
 * readDecimalBounded skip leading blanks, take a sign and stop at the first character that is no
 * digit; the one wraps modulo 2^32, the other clamps to its range. readDigits refuses text with
 * anything but digits.
 */
#include "term/decimal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace term {
namespace {

TEST(DecimalTest, TypedNumbersAreReadAsAtoiReadsThem) {
  struct Case {
    const char* text;
    uint32_t modulo;  // readDecimal
    int32_t bounded;  // readDecimalBounded(text, -100, 100)
  } cases[] = {
      {"", 0, 0},
      {"abc", 0, 0},
      {"42", 42, 42},
      {" \t\n\v\f\r7x9", 7, 7},
      {"+5", 5, 5},
      {"-1", 0xFFFFFFFFu, -1},
      {"- 3", 0, 0},  // blanks only before the sign
      {"12 34", 12, 12},
      {"4294967296", 0, 100},  // 2^32 wraps; the bounded reading saturates
      {"4294967297", 1, 100},
      {"-99999999999999999999999", 159383553u, -100},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readDecimal(c.text), c.modulo) << '"' << c.text << '"';
    EXPECT_EQ(readDecimalBounded(c.text, -100, 100), c.bounded) << '"' << c.text << '"';
  }
}

TEST(DecimalTest, WrittenNumbersAreDigitsOnlySaturatedAtTheirMaximum) {
  struct Case {
    const char* text;
    // 1000 and 1001 both give 1000, so the result alone does not show whether the number was
    // larger; empty text is nullopt, not 0.
    std::optional<uint64_t> value;  // readDigits(text, 1000)
  } cases[] = {
      {"0", 0},
      {"999", 999},
      {"1000", 1000},
      {"1001", 1000},
      {"123456789012345678901234567890", 1000},
      {"", std::nullopt},
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"+5", std::nullopt},
      {"-5", std::nullopt},
      {"5x", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readDigits(c.text, 1000), c.value) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace term
