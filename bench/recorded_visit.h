// One visit of the real wall module on a host that records every call it
// makes, so that the same screens can be replayed through any encoder, the
// virtual screen or a terminal emulator.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testing/record_images.h"

// One host call, as much of it as a replay needs.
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

// What a visit is made of: the module's two data files and the caller's keys.
struct VisitSetup {
  std::string templateFile;  // the bytes of <module>.DEF
  std::string wallFile;      // the bytes of <module>.DAT
  std::string keys;          // typed in order; the caller hangs up when they run out
  int32_t speed = 115200;    // the host's line speed (the closing screen's sweep needs > 96000)
};

// Runs moduleMain once on a recording host in a scratch directory that is
// removed afterwards, and returns every output call and wait, in order.
std::vector<HostCall> recordVisit(const VisitSetup& setup);
