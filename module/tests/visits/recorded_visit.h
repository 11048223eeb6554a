// One visit of the real wall module on a host that records every call it
// makes, so that the same screens can be replayed through any encoder, the
// virtual screen or a terminal emulator.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/host_calls.h"

// What a visit is made of: the module's two data files and the caller's keys.
struct VisitSetup {
  std::string templateFile;  // the bytes of <module>.DEF
  std::string wallFile;      // the bytes of <module>.DAT
  std::string keys;          // typed in order; the caller hangs up when they run out
  int32_t speed = 115200;    // the host's line speed (the closing screen's sweep needs > 96000)
};

// The visit's files in a directory, as a board's door directory holds them:
// WALL.DEF and WALL.DAT, and, unless program is empty, WALL as a link to it
// (the module's program, which takes its files' names from its own).
void placeVisit(const std::filesystem::path& dir, const VisitSetup& setup,
                const std::string& program = "");

// Runs moduleMain once on a recording host in a scratch directory that is
// removed afterwards, and returns every output call and wait, in order.
std::vector<HostCall> recordVisit(const VisitSetup& setup);
