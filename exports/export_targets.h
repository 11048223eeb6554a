// The files the wall keeps current outside the door (the settings file names
// them: board/export_targets.h), and their refresh after every change.
#pragma once

#include <string>
#include <vector>

#include "board/export_targets.h"
#include "exports/exports.h"

namespace exports {

// Rewrites every target from the wall, each atomically; one line for each
// that failed (the path and the system's error text), none when all are in
// place. A failure never stops the others.
std::vector<std::string> refreshExports(const WallView& wall,
                                        const std::vector<board::ExportTarget>& targets);

}  // namespace exports
