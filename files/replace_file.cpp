#include "files/replace_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <sys/random.h>
#endif
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "files/file_io.h"

namespace files {

namespace {

WriteResult failedAt(WriteStep step, int error, std::string temporary) {
  WriteResult result;
  result.step = step;
  result.error = error;
  result.temporary = std::move(temporary);
  return result;
}

}  // namespace

WriteResult stageFile(std::string pattern, int suffixLength,
                      const std::function<int(int fd)>& owner, const ContentWriter& write) {
  // mkostemps creates with O_EXCL: it never opens an existing file or a link,
  // so a leftover of an earlier write, whoever owns it, is simply another name.
  int fd = ::mkostemps(pattern.data(), suffixLength, O_CLOEXEC);
  if (fd < 0) return failedAt(WriteStep::kCreate, errno, {});
  WriteResult result;
  result.temporary = pattern;
  if (int error = owner ? owner(fd) : 0; error != 0) {
    result = failedAt(WriteStep::kOwner, error, pattern);
  } else if (!write(fd)) {
    result = failedAt(WriteStep::kWrite, errno, pattern);
  } else if (::fsync(fd) != 0) {
    result = failedAt(WriteStep::kFlush, errno, pattern);
  }
  if (::close(fd) != 0 && result.ok()) result = failedAt(WriteStep::kFlush, errno, pattern);
  if (!result.ok()) ::unlink(pattern.c_str());
  return result;
}

#ifndef _WIN32

namespace {

std::string leafOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The fresh name's six X's filled, O_EXCL and never through a link, in the
// directory dir; -1 with errno when no name could be taken.
int createFreshIn(int dir, std::string& leaf) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  const auto x = leaf.rfind("XXXXXX");
  if (x == std::string::npos) {
    errno = EINVAL;
    return -1;
  }
  for (int attempt = 0; attempt < 64; ++attempt) {
    unsigned char random[6];
    if (::getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
      auto tick = static_cast<unsigned long>(::clock()) ^ static_cast<unsigned long>(::getpid()) ^
                  static_cast<unsigned long>(attempt) * 2654435761u;
      for (auto& r : random) r = static_cast<unsigned char>(tick >>= 5);
    }
    for (int i = 0; i < 6; ++i) leaf[x + i] = kLetters[random[i] % (sizeof kLetters - 1)];
    int fd =
        ::openat(dir, leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

// The whole write happens in one directory, opened once: the fresh file, the
// look at what it replaces, the rename and, when something fails, the removal
// of the fresh file. A link on the way to the directory that is swapped
// meanwhile can then neither split the steps between two directories nor
// leave the fresh file behind in the first.
WriteResult replaceFile(const std::string& path, const ContentWriter& write,
                        const ReplaceRules& rules) {
  const std::string dirPath = directoryOf(path);
  const std::string leaf = leafOf(path);
  std::string pattern = rules.temporaryPattern.empty() ? path + ".XXXXXX" : rules.temporaryPattern;
  if (directoryOf(pattern) != dirPath) return failedAt(WriteStep::kCreate, EINVAL, {});
  int dir = ::open(dirPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return failedAt(WriteStep::kCreate, errno, {});
  struct stat there {};
  bool exists = ::fstatat(dir, leaf.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0;
  bool regular = exists && S_ISREG(there.st_mode);
  if (rules.onlyFileOrLink && exists && !regular && !S_ISLNK(there.st_mode)) {
    ::close(dir);
    WriteResult refused = failedAt(WriteStep::kRefused, 0, {});
    refused.refusedMode = there.st_mode;
    return refused;
  }
  std::string fresh = leafOf(pattern);
  int fd = createFreshIn(dir, fresh);
  if (fd < 0) {
    int error = errno;
    ::close(dir);
    return failedAt(WriteStep::kCreate, error, {});
  }
  const std::string temporary = dirPath == "/" ? "/" + fresh : dirPath + "/" + fresh;
  WriteResult result;
  result.temporary = temporary;
  int error = adoptReplacedFileIn(fd, dir, leaf, rules.freshMode);
  // A chmod that fails leaves the umask's mode, which still serves.
  if (error == 0 && !regular && rules.freshModeAsIs) (void)::fchmod(fd, rules.freshMode & 0777);
  if (error != 0) {
    result = failedAt(WriteStep::kOwner, error, temporary);
  } else if (!write(fd)) {
    result = failedAt(WriteStep::kWrite, errno, temporary);
  } else if (::fsync(fd) != 0) {
    result = failedAt(WriteStep::kFlush, errno, temporary);
  }
  if (::close(fd) != 0 && result.ok()) result = failedAt(WriteStep::kFlush, errno, temporary);
  if (result.ok() && rules.beforeRename && !rules.beforeRename(temporary)) {
    result = failedAt(WriteStep::kCalledOff, 0, temporary);
  }
  if (result.ok() && ::renameat(dir, fresh.c_str(), dir, leaf.c_str()) != 0) {
    result = failedAt(WriteStep::kPlace, errno, temporary);
  }
  if (result.ok()) {
    ::fsync(dir);
  } else {
    ::unlinkat(dir, fresh.c_str(), 0);
  }
  ::close(dir);
  return result;
}

#else

WriteResult replaceFile(const std::string& path, const ContentWriter& write,
                        const ReplaceRules& rules) {
  struct stat there {};
  bool exists = ::lstat(path.c_str(), &there) == 0;
  bool regular = exists && S_ISREG(there.st_mode);
  if (rules.onlyFileOrLink && exists && !regular && !S_ISLNK(there.st_mode)) {
    WriteResult refused = failedAt(WriteStep::kRefused, 0, {});
    refused.refusedMode = there.st_mode;
    return refused;
  }
  auto owner = [&](int fd) {
    int error = adoptReplacedFile(fd, path, rules.freshMode);
    // A chmod that fails leaves the umask's mode, which still serves.
    if (error == 0 && !regular && rules.freshModeAsIs) (void)::fchmod(fd, rules.freshMode & 07777);
    return error;
  };
  std::string pattern = rules.temporaryPattern.empty() ? path + ".XXXXXX" : rules.temporaryPattern;
  WriteResult result = stageFile(pattern, 0, owner, write);
  if (!result.ok()) return result;
  if (rules.beforeRename && !rules.beforeRename(result.temporary)) {
    ::unlink(result.temporary.c_str());
    return failedAt(WriteStep::kCalledOff, 0, result.temporary);
  }
  if (::rename(result.temporary.c_str(), path.c_str()) != 0) {
    int error = errno;
    ::unlink(result.temporary.c_str());
    return failedAt(WriteStep::kPlace, error, result.temporary);
  }
  syncDirectoryOf(path);
  return result;
}

#endif

// Meant for a refused target's mode: a regular file's would also fall through to the last line.
const char* kindOfFile(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

}  // namespace files
