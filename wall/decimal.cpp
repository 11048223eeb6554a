/*
 * Walks the text once in wrapping unsigned arithmetic, so "-1" gives 4294967295 and "4294967297"
 * gives 1.
 */
#include "wall/decimal.h"

uint32_t readDecimal(const char* text) {
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  uint32_t value = 0;
  while (*p >= '0' && *p <= '9') value = value * 10u + static_cast<uint32_t>(*p++ - '0');
  return negative ? 0u - value : value;
}
