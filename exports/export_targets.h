// The files the wall keeps current outside the door, as the wall's settings
// file names them ("export = PATH", one line each, the format by the file's
// extension), and their refresh after every change.
#pragma once

#include <string>
#include <vector>

#include "board/settings_file.h"
#include "exports/exports.h"

struct ExportTarget {
  std::string path;
  ExportFormat format;
};

struct ExportTargets {
  std::vector<ExportTarget> targets;
  std::vector<SettingFault> faults;  // an export line that names no file or no known format
};

// The "export" lines of the settings. A relative path is taken from the
// settings file's directory (settingsDirectory).
ExportTargets exportTargetsOf(const std::vector<Setting>& settings,
                              const std::string& settingsDirectory);

// Rewrites every target from the wall, each atomically; one line for each
// that failed (the path and the system's error text), none when all are in
// place. A failure never stops the others.
std::vector<std::string> refreshExports(const WallView& wall,
                                        const std::vector<ExportTarget>& targets);
