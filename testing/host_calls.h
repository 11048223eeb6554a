// A host call as a recording keeps it: as much of it as a replay needs. A
// recorded visit is a list of them, in order, to be replayed on any host or
// encoder.
#pragma once

#include <string>

struct HostCall {
  enum class Kind {
    kPrint,      // text: hostPrintf's formatted output
    kPutString,  // text
    kPutChar,    // a: the byte
    kSetColor,   // a: the attribute
    kGotoXY,     // a, b: column, row
    kClearEol,
    kWaitKey,  // the module waits for a key: the host hands its output over first
    kInput,    // text: the keys the line read, Enter included; a: limit; b: mode
    kPause,    // a: milliseconds; the host hands its output over first
  };
  Kind kind;
  std::string text;
  int a = 0;
  int b = 0;
};
