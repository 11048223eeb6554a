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
  auto slash = path.find_last_of(files::kPathSeparators);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string systemError(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

// What a file that is neither a regular file nor a link is, for the sysop.
const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

}  // namespace

std::string writeFileAtomically(const std::string& path, const std::string& bytes) {
  if (path.empty() || path.back() == '/') return path + ": not a file name";
  // Only a regular file or a link is ever replaced: a rename over a device or
  // a FIFO (a careless export = /dev/null) would take it away from whoever
  // uses it.
  struct stat there {};
  if (::lstat(path.c_str(), &there) == 0 && !S_ISREG(there.st_mode) && !S_ISLNK(there.st_mode)) {
    return path + ": is " + kindOf(there.st_mode) + ", not a regular file; left as it is";
  }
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

  // The new file keeps the owner and mode of a regular file it replaces; a
  // new one is readable by all (0644 less the umask), as display files must be.
  if (int error = files::adoptReplacedFile(fd, path, 0644); error != 0) {
    ::close(fd);
    ::unlink(temporary.c_str());
    return path + ": its owner cannot be kept: " + std::strerror(error);
  }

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
