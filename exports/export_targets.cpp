#include "exports/export_targets.h"

#include "exports/atomic_file.h"
#include "files/file_io.h"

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
    std::string path = files::isAbsolutePath(s.value) ? s.value : settingsDirectory + "/" + s.value;
    out.targets.push_back({path, *format});
  }
  return out;
}

std::vector<std::string> refreshExports(const WallView& wall,
                                        const std::vector<ExportTarget>& targets) {
  std::vector<std::string> faults;
  for (const auto& target : targets) {
    std::string fault = writeFileAtomically(target.path, renderExport(wall, target.format));
    if (!fault.empty()) faults.push_back(fault);
  }
  return faults;
}
