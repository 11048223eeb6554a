#include "files/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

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

std::string describe(const std::string& what, const std::string& path, int error) {
  return what + " '" + path + "': " + std::strerror(error);
}

bool isAbsolutePath(const std::string& path) {
  if (path.empty()) return false;
  if (path[0] == '/') return true;
#ifdef _WIN32
  if (path[0] == '\\') return true;
  if (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
      (path[2] == '\\' || path[2] == '/')) {
    return true;
  }
#endif
  return false;
}

std::string directoryOf(const std::string& path) {
  auto slash = path.find_last_of(kPathSeparators);
  if (slash == std::string::npos) return ".";
  if (slash == 0) return path.substr(0, 1);
#ifdef _WIN32
  if (slash == 2 && path[1] == ':') return path.substr(0, 3);
#endif
  return path.substr(0, slash);
}

void syncDirectoryOf(const std::string& path) {
  int dir = ::open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  ::fsync(dir);
  ::close(dir);
}

namespace {

mode_t currentUmask() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

}  // namespace

int adoptNewFile(int fd, const std::string& path) {
  if (::geteuid() != 0) return 0;
  struct stat dir {};
  struct stat file {};
  if (::stat(directoryOf(path).c_str(), &dir) != 0 || ::fstat(fd, &file) != 0) return errno;
  if (file.st_uid == dir.st_uid && file.st_gid == dir.st_gid) return 0;
  // fchown by root clears set-id bits; the mode is put back as it was.
  if (::fchown(fd, dir.st_uid, dir.st_gid) != 0) return errno;
  if (::fchmod(fd, file.st_mode & 0777) != 0) return errno;
  return 0;
}

namespace {

// The owner, group and mode a replacement takes from old (see
// adoptReplacedFile). Set-id and sticky bits are never carried over: a
// file a program writes is no program to run with its owner's rights.
int adoptFrom(int fd, const struct stat& old) {
  struct stat now {};
  if (::fstat(fd, &now) != 0) return errno;
  if (::geteuid() == 0) {
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0) {
      return errno;
    }
  } else if (now.st_gid != old.st_gid && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
    // Allowed where this user is in the old file's group. Refused (EPERM,
    // or EINVAL for a group not mapped here), the replacement keeps the
    // group this user's new files get, just as if it had not been tried,
    // and the save goes on.
  }
  if (::fchmod(fd, old.st_mode & 0777) != 0) return errno;
  return 0;
}

}  // namespace

int adoptReplacedFile(int fd, const std::string& path, mode_t freshMode) {
  struct stat old {};
  if (::lstat(path.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) {
    if (::fchmod(fd, freshMode & ~currentUmask() & 0777) != 0) return errno;
    return adoptNewFile(fd, path);
  }
  return adoptFrom(fd, old);
}

#ifndef _WIN32
int adoptReplacedFileIn(int fd, int dir, const std::string& name, mode_t freshMode) {
  struct stat old {};
  if (::fstatat(dir, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(old.st_mode)) {
    if (::fchmod(fd, freshMode & ~currentUmask() & 0777) != 0) return errno;
    if (::geteuid() != 0) return 0;
    struct stat dirStat {};
    struct stat file {};
    if (::fstat(dir, &dirStat) != 0 || ::fstat(fd, &file) != 0) return errno;
    if (file.st_uid == dirStat.st_uid && file.st_gid == dirStat.st_gid) return 0;
    if (::fchown(fd, dirStat.st_uid, dirStat.st_gid) != 0) return errno;
    if (::fchmod(fd, file.st_mode & 0777) != 0) return errno;
    return 0;
  }
  return adoptFrom(fd, old);
}
#endif

int openCreating(const std::string& path, int flags, mode_t mode) {
  constexpr int kAlways = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  // Created with O_EXCL, so it is known whether this open made the file; an
  // existing one (or a link, refused by the second open) is opened as it is.
  // A file removed between the two opens is made again.
  for (int attempt = 0; attempt < 8; ++attempt) {
    int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL | kAlways, mode);
    if (fd >= 0) {
      if (int error = adoptNewFile(fd, path); error != 0) {
        ::close(fd);
        errno = error;
        return -1;
      }
      return fd;
    }
    if (errno != EEXIST) return -1;
    fd = ::open(path.c_str(), flags | kAlways);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      // As an open that may create refuses a directory.
      ::close(fd);
      errno = EISDIR;
      return -1;
    }
    if (fd >= 0 || errno != ENOENT) return fd;
  }
  return -1;
}

RegularFile openRegular(const std::string& path, int flags, Links links, mode_t mode) {
  RegularFile opened;
  int fd = (flags & O_CREAT) != 0
               ? openCreating(path, flags & ~O_CREAT, mode)
               : ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC |
                                          (links == Links::kRefuse ? O_NOFOLLOW : 0));
  if (fd < 0) {
    opened.error = errno;
    // ELOOP also comes of a loop of links on the way to the file: a link is
    // named only where one stands at the path itself.
    struct stat st {};
    bool link = opened.error == ELOOP && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    opened.fault = link ? OpenFault::kLink : OpenFault::kError;
    return opened;
  }
  if (::fstat(fd, &opened.st) != 0 || !S_ISREG(opened.st.st_mode)) {
    ::close(fd);
    opened.fault = OpenFault::kNotRegular;
    return opened;
  }
  opened.fd = fd;
  return opened;
}

FileRead readRegularFile(const std::string& path, std::size_t limit, Links links) {
  FileRead read;
  RegularFile opened = openRegular(path, O_RDONLY, links);
  if (opened.fault == OpenFault::kNotRegular) {
    read.status = ReadStatus::kNotRegular;
    return read;
  }
  if (opened.fd < 0) {
    read.error = opened.error;
    read.status = read.error == ENOENT ? ReadStatus::kMissing : ReadStatus::kError;
    return read;
  }
  int fd = opened.fd;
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
