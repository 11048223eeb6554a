// Numbers typed by a caller or written on the module's command line.
#pragma once

#include <cstdint>

// A decimal number read the way atoi reads it (leading blanks, a sign, digits
// up to the first non-digit; none gives 0), kept modulo 2^32 so that any
// length of digits is safe; callers take the low bits they need.
uint32_t readDecimal(const char* text);
