#include "board/day_counts.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "board/moderation.h"
#include "files/file_io.h"

namespace {

constexpr std::size_t kLimit = 1 << 20;

// The file's text, read from the start of an open descriptor.
bool readAll(int fd, std::string& text) {
  text.clear();
  char buffer[4096];
  for (;;) {
    ssize_t n = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(text.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0 || text.size() > kLimit) return true;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

// Opens the file without following a link or waiting on a FIFO, and takes its
// lock; a file it creates is the directory owner's. -1 with fault set when it
// is no regular file or cannot be had.
int openCounts(const std::string& path, int flags, int lock, std::string& fault) {
  std::string name = "'" + path + "'";
  int fd = (flags & O_CREAT) != 0
               ? files::openCreating(path, flags & ~O_CREAT, 0644)
               : ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    int error = errno;
    struct stat st {};
    if (error == ELOOP && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      fault = name + " is a symbolic link";
    } else {
      fault = name + ": " + std::strerror(error);
    }
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    fault = name + " is not a regular file";
    return -1;
  }
  if (::flock(fd, lock) != 0) {
    fault = name + ": " + std::strerror(errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::string dayCountToday() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  char date[16] = "";
  if (::localtime_r(&now, &local) != nullptr) std::strftime(date, sizeof date, "%Y-%m-%d", &local);
  return date;
}

DayCount readDayCount(const std::string& path, const std::string& today,
                      const std::string& caller) {
  DayCount result;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) return result;
  int fd = openCounts(path, O_RDONLY, LOCK_SH, result.fault);
  if (fd < 0) return result;
  std::string text;
  if (!readAll(fd, text)) result.fault = "'" + path + "': " + std::strerror(errno);
  ::close(fd);
  if (!result.fault.empty()) return result;
  auto counts = parseDayCounts(text, today);
  auto it = counts.find(dayCountKey(caller));
  result.count = it == counts.end() ? 0 : it->second;
  return result;
}

DayCountFile::DayCountFile(const std::string& path, const std::string& today)
    : path_(path), today_(today) {
  fd_ = openCounts(path, O_RDWR | O_CREAT, LOCK_EX, fault_);
  if (fd_ < 0) return;
  std::string text;
  if (!readAll(fd_, text)) {
    fault_ = "'" + path + "': " + std::strerror(errno);
    return;
  }
  counts_ = parseDayCounts(text, today);
}

DayCountFile::~DayCountFile() {
  // Closing the descriptor releases the lock.
  if (fd_ >= 0) ::close(fd_);
}

int DayCountFile::countOf(const std::string& caller) const {
  auto it = counts_.find(dayCountKey(caller));
  return it == counts_.end() ? 0 : it->second;
}

std::string DayCountFile::add(const std::string& caller) {
  std::string fault = fault_;
  if (fault.empty()) {
    counts_[dayCountKey(caller)] += 1;
    std::string out = formatDayCounts(counts_, today_);
    if (::ftruncate(fd_, 0) != 0 ||
        ::pwrite(fd_, out.data(), out.size(), 0) != static_cast<ssize_t>(out.size())) {
      fault = "'" + path_ + "': " + std::strerror(errno);
    }
  }
  return fault.empty() ? fault : "Could not keep the day's count in " + fault;
}
