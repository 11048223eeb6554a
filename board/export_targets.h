// The files the wall keeps current outside the door, as the wall's settings
// file names them ("export = PATH", one line each, the format by the file's
// extension). Only their names and formats: the exports draw them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "board/settings_file.h"

namespace board {

enum class ExportFormat { kAnsi, kText, kHtml, kHtmlFragment, kJson };

// The format a file's extension names, any case: .ans; .asc or .txt; .htm or
// .html; .inc (the HTML fragment); .json. Nothing for any other.
std::optional<ExportFormat> exportFormatOf(const std::string& path);
// The same for a format's name as a command line gives it: ans, txt, html,
// html-fragment, json.
std::optional<ExportFormat> exportFormatNamed(const std::string& name);

struct ExportTarget {
  std::string path;
  ExportFormat format;
  int line = 0;  // of its "export" line in the settings file
};

struct ExportTargets {
  std::vector<ExportTarget> targets;
  std::vector<SettingFault> faults;  // an export line that names no file or no known format
};

// The "export" lines of the settings. A relative path is taken from the
// settings file's directory (settingsDirectory).
ExportTargets exportTargetsOf(const std::vector<Setting>& settings,
                              const std::string& settingsDirectory);

}  // namespace board
