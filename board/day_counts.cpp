#include "board/day_counts.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <sstream>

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
  files::RegularFile counts = files::openRegular(path, flags, files::Links::kRefuse, 0644);
  switch (counts.fault) {
    case files::OpenFault::kNone:
      break;
    case files::OpenFault::kLink:
      fault = name + " is a symbolic link";
      return -1;
    case files::OpenFault::kNotRegular:
      fault = name + " is not a regular file";
      return -1;
    case files::OpenFault::kError:
      fault = name + ": " + std::strerror(counts.error);
      return -1;
  }
  int fd = counts.fd;
  if (::flock(fd, lock) != 0) {
    fault = name + ": " + std::strerror(errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::string dayCountKey(const std::string& caller) {
  std::size_t begin = caller.find_first_not_of(" \t");
  if (begin == std::string::npos) return {};
  std::string key = caller.substr(begin, caller.find_last_not_of(" \t") - begin + 1);
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    } else if (c == '\t' || c == '\n' || c == '\r') {
      c = ' ';
    }
  }
  return key;
}

std::map<std::string, int> parseDayCounts(const std::string& text, const std::string& today) {
  std::map<std::string, int> counts;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    auto tab1 = line.find('\t');
    auto tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab2 == std::string::npos || line.compare(0, tab1, today) != 0 || tab1 != today.size())
      continue;
    std::string number = line.substr(tab1 + 1, tab2 - tab1 - 1);
    if (number.empty() || number.size() > 6 ||
        number.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    std::string name = line.substr(tab2 + 1);
    if (name.empty()) continue;
    counts[dayCountKey(name)] = std::stoi(number);
  }
  return counts;
}

std::string formatDayCounts(const std::map<std::string, int>& counts, const std::string& today) {
  std::string out;
  for (const auto& [name, count] : counts) {
    out += today + "\t" + std::to_string(count) + "\t" + name + "\n";
  }
  return out;
}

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
