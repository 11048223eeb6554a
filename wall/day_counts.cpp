/*
 * Keeps the counts by reading the whole file into a map and, for an addition, writing the whole
 * map back. Both public calls open through openCounts, take the flock and then use readAll, so
 * neither parses text that another call is halfway through rewriting. Nothing is kept between
 * calls, and closing the descriptor releases the lock.
 */
#include "wall/day_counts.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "files/file_io.h"
#include "wall/moderation.h"

namespace {

constexpr std::size_t kLimit = 1 << 20;

// The file's text, read from the start of an open descriptor.
bool readAll(int fd, std::string& text) {
  text.clear();
  char buffer[4096];
  for (;;) {
    // The text's size doubles as the file offset, so a short or interrupted read resumes where it
    // stopped.
    ssize_t n = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(text.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0 || text.size() > kLimit) return true;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

int openCounts(const std::string& path, int flags) {
  int fd = (flags & O_CREAT) != 0
               ? files::openCreating(path, flags & ~O_CREAT, 0644)
               : ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    // Set after close, which may itself change errno; addDayCount puts this value into its
    // message.
    errno = EINVAL;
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

int readDayCount(const std::string& path, const std::string& today, const std::string& caller) {
  int fd = openCounts(path, O_RDONLY);
  if (fd < 0) return 0;
  std::string text;
  bool ok = ::flock(fd, LOCK_SH) == 0 && readAll(fd, text);
  ::close(fd);
  if (!ok) return 0;
  auto counts = parseDayCounts(text, today);
  auto it = counts.find(dayCountKey(caller));
  return it == counts.end() ? 0 : it->second;
}

std::string addDayCount(const std::string& path, const std::string& today,
                        const std::string& caller) {
  int fd = openCounts(path, O_RDWR | O_CREAT);
  if (fd < 0) return "Could not keep the day's count in '" + path + "': " + std::strerror(errno);
  std::string text;
  std::string fault;
  // Held from before the read until the close: locked for the write alone, two nodes could both
  // read 4 and both store 5.
  if (::flock(fd, LOCK_EX) != 0 || !readAll(fd, text)) {
    fault = std::strerror(errno);
  } else {
    auto counts = parseDayCounts(text, today);
    counts[dayCountKey(caller)] += 1;
    std::string out = formatDayCounts(counts, today);
    // Emptied first, since the new text may be shorter and old bytes would remain behind it.
    if (::ftruncate(fd, 0) != 0 ||
        ::pwrite(fd, out.data(), out.size(), 0) != static_cast<ssize_t>(out.size())) {
      fault = std::strerror(errno);
    }
  }
  ::close(fd);
  return fault.empty() ? fault : "Could not keep the day's count in '" + path + "': " + fault;
}
