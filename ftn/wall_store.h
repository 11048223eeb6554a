// The network's way to change a wall file while no visit is running: under
// the nodes' sidecar lock (<wall file>.LCK, flock, as every node takes it),
// the file as it is now, the change, and a new file renamed over it.
#pragma once

#include <functional>
#include <string>

#include "wall/wall_entry.h"

// Applies change to the wall file at wallPath as it is now (up to nine whole
// records; a missing file is an empty wall) and writes the result when change
// returns true: to a fresh temporary file beside it, flushed, then renamed
// over it, so that no node ever reads a torn wall. False with error set when
// the lock was not had within waitMilliseconds or the file could not be read
// or written (the file is left as it was).
bool changeWallFile(const std::string& wallPath,
                    const std::function<bool(WallEntry*, int16_t&)>& change, std::string& error,
                    int waitMilliseconds = 3000);
