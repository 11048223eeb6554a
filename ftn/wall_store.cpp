/*
 * Rewrites a wall file under a lock that is held until the function returns. changeWallFile takes
 * the lock, reads whole records into a fixed array, hands them to the caller's change, then writes
 * a temporary file and renames it over the wall. The lock sits on a sidecar because the rename
 * puts a new inode at the wall's path, and a lock on the old inode would no longer keep out a
 * later opener. Every early return closes its descriptors through FileDescriptor.
 */
#include "ftn/wall_store.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "ftn/packet_files.h"

namespace {

// Owns one descriptor. A negative value from a failed open is kept for the caller to test and is
// not closed; copying is deleted because two owners would close the same number twice.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Loops because write may take only part of the data. Size 0 succeeds without a write, so a count
// of 0 leaves an empty file.
bool writeAll(int fd, const void* data, std::size_t size) {
  auto* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool changeWallFile(const std::string& wallPath,
                    const std::function<bool(WallEntry*, int16_t&)>& change, std::string& error,
                    int waitMilliseconds) {
  std::string lockPath = wallPath + ".LCK";
  FileDescriptor lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (lock.get() < 0) {
    error = "'" + lockPath + "' cannot be opened: " + std::strerror(errno);
    return false;
  }
  // Tries first and sleeps after, so a wait of 0 still gets one attempt. The count adds 10 per
  // nap, not measured time.
  for (int waited = 0;; waited += 10) {
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) break;
    if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= waitMilliseconds) {
      error = "the wall is locked by another node";
      return false;
    }
    timespec pause{0, 10 * 1000000L};
    ::nanosleep(&pause, nullptr);
  }

  WallEntry entries[kMaxWallEntries] = {};
  int16_t count = 0;
  struct stat old {};
  bool existed = false;
  {
    // O_NONBLOCK keeps the open of a FIFO from hanging; the S_ISREG test then turns it away.
    FileDescriptor file(::open(wallPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0 && errno != ENOENT) {
      error = "'" + wallPath + "' cannot be read: " + std::strerror(errno);
      return false;
    }
    if (file.get() >= 0) {
      if (::fstat(file.get(), &old) != 0 || !S_ISREG(old.st_mode)) {
        error = "'" + wallPath + "' is not a regular file";
        return false;
      }
      existed = true;
      while (count < kMaxWallEntries) {
        std::size_t got = 0;
        auto* p = reinterpret_cast<char*>(&entries[count]);
        while (got < sizeof(WallEntry)) {
          ssize_t n = ::read(file.get(), p + got, sizeof(WallEntry) - got);
          if (n < 0 && errno == EINTR) continue;
          if (n < 0) {
            error = "'" + wallPath + "' cannot be read: " + std::strerror(errno);
            return false;
          }
          if (n == 0) break;
          got += static_cast<std::size_t>(n);
        }
        if (got < sizeof(WallEntry)) break;  // a torn tail is no record
        ++count;
      }
    }
  }
  // Returning false means nothing to write, which counts as success. The count that change leaves
  // must stay within 0 to kMaxWallEntries, as it sets the number of bytes written.
  if (!change(entries, count)) return true;

  std::string temporary = wallPath + ".XXXXXX";
  FileDescriptor out(::mkstemp(temporary.data()));
  if (out.get() < 0) {
    error = "'" + wallPath + "' cannot be written: " + std::strerror(errno);
    return false;
  }
  ::fcntl(out.get(), F_SETFD, FD_CLOEXEC);
  // mkstemp creates the file with mode 0600, which would shut out other users after the rename, so
  // the old file's mode is carried over.
  if (existed) {
    ::fchmod(out.get(), old.st_mode & 07777);
  } else {
    // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives a
    // new wall mode 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(out.get(), 0666 & ~mask);
  }
  bool ok = writeAll(out.get(), entries, sizeof(WallEntry) * static_cast<std::size_t>(count)) &&
            ::fsync(out.get()) == 0 && ::rename(temporary.c_str(), wallPath.c_str()) == 0;
  if (!ok) {
    error = "'" + wallPath + "' cannot be written: " + std::strerror(errno);
    ::unlink(temporary.c_str());
    return false;
  }
  syncDirectoryOf(wallPath);
  return true;
}
