/*
 * Reads the settings file once and gives the same parsed settings to the moderation, export and
 * unknown-key checks. What each one rejects stays in its own list until faults() merges them by
 * line.
 */
#include "board/wall_settings.h"

#include <algorithm>

namespace board {

std::vector<SettingFault> WallSettings::faults() const {
  std::vector<SettingFault> all = lineFaults;
  for (const auto* more : {&unknownKeys, &moderationFaults, &exportFaults})
    all.insert(all.end(), more->begin(), more->end());
  std::stable_sort(all.begin(), all.end(),
                   [](const SettingFault& a, const SettingFault& b) { return a.line < b.line; });
  return all;
}

WallSettings readWallSettings(const ModuleFiles& files) {
  WallSettings wall;
  wall.path = files.settings;
  SettingsRead read = readSettingsFile(wall.path);
  wall.present = read.present;
  wall.error = read.error;
  ModerationRead moderation = moderationRulesOf(read.settings);
  ExportTargets exports = exportTargetsOf(read.settings, files.directory);
  wall.moderation = moderation.rules;
  wall.exports = exports.targets;
  wall.lineFaults = read.faults;
  wall.unknownKeys = unknownKeyFaults(read.settings, kWallSettingsKeys);
  wall.moderationFaults = moderation.faults;
  wall.exportFaults = exports.faults;
  return wall;
}

}  // namespace board
