// Decimal numbers, in the two ways they reach the programs.
//
// Typed by a person (a caller's answer, the sysop's colour values, the
// module's command line), a number is read the way the C library's atoi reads
// it and never refused: white space at the start (space, tab to carriage
// return) is skipped, an optional sign taken, then digits up to the first byte
// that is not one; no digits give 0. Each reader takes the value in the range
// it needs, whatever the number of digits.
//
// Written by another program (drop files, host settings, the environment), a
// number is the whole text in digits, or it is none: a file that says
// something else is not what it claims to be.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace term {

// atoi's reading, kept modulo 2^32 (a negative number in two's complement):
// a caller takes the low bits it needs.
uint32_t readDecimal(std::string_view text);

// atoi's reading, brought to low when below it and to high when above.
int32_t readDecimalBounded(std::string_view text, int32_t low, int32_t high);

// The whole text as an unsigned decimal number, saturated at maximum (below
// 2^60); nothing when the text is empty or holds anything but digits.
std::optional<uint64_t> readDigits(std::string_view text, uint64_t maximum);

}  // namespace term
