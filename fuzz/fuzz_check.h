// What every harness checks beyond "no crash": a failed property aborts, so
// that libFuzzer keeps the input and the regression run fails.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#define FUZZ_REQUIRE(condition, ...)                                                          \
  do {                                                                                        \
    if (!(condition)) {                                                                       \
      std::fprintf(stderr, "property failed at %s:%d: %s\n", __FILE__, __LINE__, #condition); \
      std::fprintf(stderr, __VA_ARGS__);                                                      \
      std::fprintf(stderr, "\n");                                                             \
      std::abort();                                                                           \
    }                                                                                         \
  } while (0)

// True when out holds printable text and nothing else but the sequences the
// terminal host itself sends: SGR of the ANSI.SYS set, cursor placement and
// moves, clears, and CR, LF, BS. On a UTF-8 line the text must be valid UTF-8
// without C0 or C1 controls. why tells the first offence.
bool onlyHostSequences(const std::string& out, bool utf8, std::string* why);
