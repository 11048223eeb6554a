#include "exports/atomic_file.h"

#include <cstring>

#include "files/file_io.h"
#include "files/replace_file.h"

namespace exports {

namespace {

std::string baseNameOf(const std::string& path) {
  auto slash = path.find_last_of(files::kPathSeparators);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string writeFileAtomically(const std::string& path, const std::string& bytes) {
  if (path.empty() || path.back() == '/') return path + ": not a file name";
  files::ReplaceRules rules;
  // A new export is readable by all (0644 less the umask), as display files
  // must be; a careless export = /dev/null must not take the device away.
  rules.freshMode = 0644;
  rules.onlyFileOrLink = true;
  // A dot name beside the target, which nothing that lists the exports
  // takes for one of them.
  rules.temporaryPattern = files::directoryOf(path) + "/." + baseNameOf(path) + ".XXXXXX";
  files::WriteResult result = files::replaceFile(
      path, [&bytes](int fd) { return files::writeAll(fd, bytes.data(), bytes.size()); }, rules);
  switch (result.step) {
    case files::WriteStep::kDone:
      return {};
    case files::WriteStep::kRefused:
      return path + ": is " + files::kindOfFile(result.refusedMode) +
             ", not a regular file; left as it is";
    case files::WriteStep::kOwner:
      return path + ": its owner cannot be kept: " + std::strerror(result.error);
    default:
      return path + ": " + std::strerror(result.error);
  }
}

}  // namespace exports
