#include "files/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace files {

bool writeAll(int fd, const void* data, std::size_t size) {
  auto* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

std::string directoryOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

void syncDirectoryOf(const std::string& path) {
  int dir = ::open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  ::fsync(dir);
  ::close(dir);
}

FileRead readRegularFile(const std::string& path, std::size_t limit, Links links) {
  FileRead read;
  int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (links == Links::kRefuse ? O_NOFOLLOW : 0);
  int fd = ::open(path.c_str(), flags);
  if (fd < 0) {
    read.error = errno;
    read.status = read.error == ENOENT ? ReadStatus::kMissing : ReadStatus::kError;
    return read;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    read.status = ReadStatus::kNotRegular;
    return read;
  }
  // One byte past the limit is asked for, to tell a file of exactly limit
  // bytes from a longer one; the size fstat gives is not trusted.
  char buffer[65536];
  read.status = ReadStatus::kRead;
  for (;;) {
    std::size_t want = std::min(sizeof buffer, limit + 1 - read.bytes.size());
    ssize_t n = ::read(fd, buffer, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      read.error = errno;
      read.status = ReadStatus::kError;
      break;
    }
    if (n == 0) break;
    read.bytes.append(buffer, static_cast<std::size_t>(n));
    if (read.bytes.size() > limit) {
      read.bytes.resize(limit);
      read.status = ReadStatus::kTooLarge;
      break;
    }
  }
  ::close(fd);
  return read;
}

}  // namespace files
