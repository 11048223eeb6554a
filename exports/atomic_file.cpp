#include "exports/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace {

std::string directoryOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string systemError(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

bool writeAll(int fd, const std::string& bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::string writeFileAtomically(const std::string& path, const std::string& bytes) {
  if (path.empty() || path.back() == '/') return path + ": not a file name";
  std::string directory = directoryOf(path);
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
  if (!writeAll(fd, bytes) || ::fsync(fd) != 0) fault = systemError(path);
  if (::close(fd) != 0 && fault.empty()) fault = systemError(path);
  if (fault.empty() && ::rename(temporary.c_str(), path.c_str()) != 0) fault = systemError(path);
  if (!fault.empty()) {
    ::unlink(temporary.c_str());
    return fault;
  }
  int dir = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}
