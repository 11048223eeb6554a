#include "wall/wall_sync.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

int wallLockWaitMilliseconds = 3000;
void (*whileWallLocked)() = nullptr;

namespace {

constexpr int kLockRetryMilliseconds = 10;

// The sidecar lock, held for as long as this object lives.
class WallLock {
 public:
  WallLock() {
    std::string path = std::string(wallFileName) + ".LCK";
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) return;
    // flock with a deadline: try, sleep a little, try again. A caller waits
    // a few seconds at most for another node's save, which takes milliseconds.
    for (int waited = 0;; waited += kLockRetryMilliseconds) {
      if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        held_ = true;
        return;
      }
      if (errno != EWOULDBLOCK && errno != EINTR) return;
      if (waited >= wallLockWaitMilliseconds) return;
      timespec pause{0, kLockRetryMilliseconds * 1000000L};
      ::nanosleep(&pause, nullptr);
    }
  }
  ~WallLock() {
    // Closing the descriptor releases the lock.
    if (fd_ >= 0) ::close(fd_);
  }
  WallLock(const WallLock&) = delete;
  WallLock& operator=(const WallLock&) = delete;
  bool held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

// The wall file's whole records as they are now: up to nine, a torn tail
// ignored as loading ignores it. -1 when the file exists but cannot be read.
int16_t readWallNow(WallEntry entries[kMaxWallEntries]) {
  std::FILE* f = std::fopen(wallFileName, "rb");
  if (f == nullptr) return errno == ENOENT ? 0 : -1;
  int16_t count = 0;
  while (count < kMaxWallEntries && std::fread(&entries[count], sizeof(WallEntry), 1, f) == 1) {
    ++count;
  }
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  return failed ? int16_t{-1} : count;
}

}  // namespace

bool appendEntry(WallEntry entries[kMaxWallEntries], int16_t& count, const WallEntry& entry) {
  if (count >= kMaxWallEntries) {
    std::memmove(&entries[0], &entries[1], sizeof(WallEntry) * (kMaxWallEntries - 1));
    count = kMaxWallEntries - 1;
  }
  entries[count++] = entry;
  return true;
}

bool removeEntry(WallEntry entries[kMaxWallEntries], int16_t& count, const WallEntry& entry) {
  for (int slot = count - 1; slot >= 0; --slot) {
    if (std::memcmp(&entries[slot], &entry, sizeof entry) != 0) continue;
    std::memmove(&entries[slot], &entries[slot + 1],
                 sizeof(WallEntry) * static_cast<std::size_t>(count - 1 - slot));
    --count;
    return true;
  }
  return false;
}

SaveResult changeWall(WallEntry entries[kMaxWallEntries], int16_t& count,
                      const std::function<bool(WallEntry*, int16_t&)>& change) {
  WallLock lock;
  WallEntry current[kMaxWallEntries] = {};
  int16_t currentCount = lock.held() ? readWallNow(current) : int16_t{-1};
  if (currentCount < 0) {
    change(entries, count);
    return notSaved();
  }
  if (whileWallLocked != nullptr) whileWallLocked();
  SaveResult result;
  if (change(current, currentCount)) result = writeWallFile(current, currentCount);
  std::memcpy(entries, current, sizeof current);
  count = currentCount;
  return result;
}
