// The wall's settings file (WALL.CFG) read once into what the door and the
// sysop's tool both act on: the moderation rules, the exports, and every line
// left off with where it came from. A missing file sets nothing.
#pragma once

#include <string>
#include <vector>

#include "board/export_targets.h"
#include "board/moderation.h"
#include "board/module_files.h"
#include "board/settings_file.h"

namespace board {

struct WallSettings {
  std::string path;      // the settings file's
  bool present = false;  // false: there is none, which is no error
  std::string error;     // one line when the file could not be read; else empty
  ModerationRules moderation;
  std::vector<ExportTarget> exports;
  // The lines left off, by who left them off: the file's own reading, a key
  // the wall does not know, a moderation rule, an export.
  std::vector<SettingFault> lineFaults, unknownKeys, moderationFaults, exportFaults;

  // Every line left off, in the file's order (those of one line in the order
  // above).
  std::vector<SettingFault> faults() const;
};

WallSettings readWallSettings(const ModuleFiles& files);

}  // namespace board
