#include "exports/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "files/file_io.h"

namespace {

std::string baseNameOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string systemError(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

}  // namespace

std::string writeFileAtomically(const std::string& path, const std::string& bytes) {
  if (path.empty() || path.back() == '/') return path + ": not a file name";
  std::string directory = files::directoryOf(path);
  std::string stem = directory + "/." + baseNameOf(path) + ".";
  std::random_device seed;
  std::mt19937_64 random(seed());
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    char suffix[17];
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random()));
    temporary = stem + suffix;
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) return systemError(path);
  }
  if (fd < 0) return systemError(path);

  // The new file keeps the mode of a regular file it replaces; a new one is
  // readable by all (0644 less the umask), as display files must be.
  struct stat old {};
  if (::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 0777);

  std::string fault;
  if (!files::writeAll(fd, bytes.data(), bytes.size()) || ::fsync(fd) != 0)
    fault = systemError(path);
  if (::close(fd) != 0 && fault.empty()) fault = systemError(path);
  if (fault.empty() && ::rename(temporary.c_str(), path.c_str()) != 0) fault = systemError(path);
  if (!fault.empty()) {
    ::unlink(temporary.c_str());
    return fault;
  }
  files::syncDirectoryOf(path);
  return {};
}
