/*
 * Turns the settings' export lines into paths with formats, in the order they stand, repeats
 * included. A line that yields no format becomes a fault under its line number, and the rest still
 * count. File extensions and format names share one table of spellings.
 */
#include "board/export_targets.h"

#include <cctype>

#include "files/file_io.h"

namespace board {

namespace {

std::string lowered(std::string text) {
  // tolower is undefined for negative values other than EOF, which bytes from 0x80 up become where
  // char is signed.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::optional<ExportFormat> exportFormatNamed(const std::string& name) {
  std::string n = lowered(name);
  if (n == "ans" || n == "ansi") return ExportFormat::kAnsi;
  if (n == "asc" || n == "txt" || n == "text") return ExportFormat::kText;
  if (n == "htm" || n == "html") return ExportFormat::kHtml;
  if (n == "html-fragment" || n == "inc") return ExportFormat::kHtmlFragment;
  if (n == "json") return ExportFormat::kJson;
  return std::nullopt;
}

std::optional<ExportFormat> exportFormatOf(const std::string& path) {
  auto slash = path.find_last_of(files::kPathSeparators);
  auto dot = path.find_last_of('.');
  // A dot before the last separator belongs to a directory: "out.d/wall" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::nullopt;
  std::string extension = path.substr(dot + 1);
  // The shared table takes these two as format names, but as extensions they count as unknown.
  if (lowered(extension) == "ansi" || lowered(extension) == "text") return std::nullopt;
  return exportFormatNamed(extension);
}

ExportTargets exportTargetsOf(const std::vector<Setting>& settings,
                              const std::string& settingsDirectory) {
  ExportTargets out;
  for (const auto& s : settings) {
    if (s.key != "export") continue;
    if (s.value.empty()) {
      out.faults.push_back({s.line, "export names no file; left off"});
      continue;
    }
    auto format = exportFormatOf(s.value);
    if (!format) {
      out.faults.push_back(
          {s.line, "export " + s.value +
                       ": the extension names no format (.ans, .asc, .txt, .htm, .html, .json); "
                       "left off"});
      continue;
    }
    // With "/bbs" as the directory, "wall.ans" becomes "/bbs/wall.ans".
    std::string path = files::isAbsolutePath(s.value) ? s.value : settingsDirectory + "/" + s.value;
    out.targets.push_back({path, *format, s.line});
  }
  return out;
}

}  // namespace board
