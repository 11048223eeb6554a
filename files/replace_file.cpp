/*
 * Puts new content in a temporary file and swaps it in by rename, so the target keeps its old
 * content until the new file is complete. replaceFile looks at the target, has stageFile make and
 * fill the temporary, asks the caller's last check, then renames. The first step that fails ends
 * the sequence and is the one reported.
 */
#include "files/replace_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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
  // mkostemps has overwritten the X's in this by-value copy, so pattern is now the real name, say
  // "WALL.DAT.a1B2c3" from "WALL.DAT.XXXXXX".
  result.temporary = pattern;
  // An empty owner counts as success. Ownership is settled before any content goes in.
  if (int error = owner ? owner(fd) : 0; error != 0) {
    result = failedAt(WriteStep::kOwner, error, pattern);
  } else if (!write(fd)) {
    result = failedAt(WriteStep::kWrite, errno, pattern);
  } else if (::fsync(fd) != 0) {
    result = failedAt(WriteStep::kFlush, errno, pattern);
  }
  // Closed on every path, but a close error counts only when no earlier step failed, so it never
  // hides the first fault.
  if (::close(fd) != 0 && result.ok()) result = failedAt(WriteStep::kFlush, errno, pattern);
  if (!result.ok()) ::unlink(pattern.c_str());
  return result;
}

WriteResult replaceFile(const std::string& path, const ContentWriter& write,
                        const ReplaceRules& rules) {
  struct stat there {};
  // lstat looks at a link itself, so a link counts as existing but not regular and its replacement
  // gets the fresh mode.
  bool exists = ::lstat(path.c_str(), &there) == 0;
  bool regular = exists && S_ISREG(there.st_mode);
  if (rules.onlyFileOrLink && exists && !regular && !S_ISLNK(there.st_mode)) {
    WriteResult refused = failedAt(WriteStep::kRefused, 0, {});
    refused.refusedMode = there.st_mode;
    return refused;
  }
  // Runs after the umask has been applied: freshMode 0666 under umask 022 gives 0644 first, and
  // freshModeAsIs then sets 0666.
  auto owner = [&](int fd) {
    int error = adoptReplacedFile(fd, path, rules.freshMode);
    // A chmod that fails leaves the umask's mode, which still serves.
    if (error == 0 && !regular && rules.freshModeAsIs) (void)::fchmod(fd, rules.freshMode & 07777);
    return error;
  };
  // The suffix length passed below is 0, so a caller's pattern must end in the six X's; it must
  // also lie on path's file system, since rename cannot cross to another.
  std::string pattern = rules.temporaryPattern.empty() ? path + ".XXXXXX" : rules.temporaryPattern;
  WriteResult result = stageFile(pattern, 0, owner, write);
  if (!result.ok()) return result;
  if (rules.beforeRename && !rules.beforeRename(result.temporary)) {
    ::unlink(result.temporary.c_str());
    return failedAt(WriteStep::kCalledOff, 0, result.temporary);
  }
  if (::rename(result.temporary.c_str(), path.c_str()) != 0) {
    // Saved before the unlink, which may overwrite errno.
    int error = errno;
    ::unlink(result.temporary.c_str());
    return failedAt(WriteStep::kPlace, error, result.temporary);
  }
  // After the rename, result.temporary still holds the old name, where the file no longer stands.
  syncDirectoryOf(path);
  return result;
}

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
