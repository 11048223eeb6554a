/*
 * Renders the wall for each target in that target's format, hands the bytes to the atomic writer
 * and gathers its faults in the targets' order.
 */
#include "exports/export_targets.h"

#include "exports/atomic_file.h"
#include "files/file_io.h"

namespace exports {

std::vector<std::string> refreshExports(const WallView& wall,
                                        const std::vector<board::ExportTarget>& targets) {
  std::vector<std::string> faults;
  for (const auto& target : targets) {
    std::string fault = writeFileAtomically(target.path, renderExport(wall, target.format));
    if (!fault.empty()) faults.push_back(fault);
  }
  return faults;
}

}  // namespace exports
