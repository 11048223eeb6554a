/*
 * Keeps a count per caller for one day in a text file of lines made of day, tab, count, tab, name.
 * Reading keeps only the lines of the day asked for, under a normalised name. DayCountFile loads
 * these once, then each add raises one count and replaces the file with the whole map, so lines of
 * other days disappear at the first successful add.
 */
#include "board/day_counts.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <sstream>
#include <utility>

#include "files/file_io.h"
#include "files/replace_file.h"

namespace board {

namespace {

constexpr std::size_t kLimit = 1 << 20;

// The file's text, read without following a link or waiting on a FIFO; empty
// when there is no file yet. False with fault set when it cannot be had.
bool readCounts(const std::string& path, std::string& text, std::string& fault) {
  std::string name = "'" + path + "'";
  files::FileRead read = files::readRegularFile(path, kLimit, files::Links::kRefuse);
  switch (read.status) {
    case files::ReadStatus::kRead:
    case files::ReadStatus::kTooLarge:  // only its first lines count
      text = std::move(read.bytes);
      return true;
    case files::ReadStatus::kMissing:
      text.clear();
      return true;
    case files::ReadStatus::kNotRegular:
      fault = name + " is not a regular file";
      return false;
    case files::ReadStatus::kError:
      break;
  }
  struct stat st {};
  // ELOOP can also come from links further up the path, so lstat confirms that the last part
  // itself is a link before the message says so.
  fault = read.error == ELOOP && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)
              ? name + " is a symbolic link"
              : name + ": " + std::strerror(read.error);
  return false;
}

}  // namespace

// The form under which a caller is counted, so that spelling variants share one count: "  Ann\tLee
// " becomes "ann lee". Only ASCII letters are lowered. Tabs and line ends inside become spaces,
// since either would break the file's line format. A blank name gives an empty key.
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
    // Six digits at most, so stoi below cannot overflow or throw; a line with a sign, a space or a
    // longer number is skipped.
    if (number.empty() || number.size() > 6 ||
        number.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    std::string name = line.substr(tab2 + 1);
    if (name.empty()) continue;
    // When two lines give the same key the later one wins; they are not summed.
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
  // The date stays empty if the local time cannot be had.
  if (::localtime_r(&now, &local) != nullptr) std::strftime(date, sizeof date, "%Y-%m-%d", &local);
  return date;
}

DayCount readDayCount(const std::string& path, const std::string& today,
                      const std::string& caller) {
  DayCount result;
  std::string text;
  // With a fault set, the count is not a reading of the file.
  if (!readCounts(path, text, result.fault)) return result;
  auto counts = parseDayCounts(text, today);
  auto it = counts.find(dayCountKey(caller));
  result.count = it == counts.end() ? 0 : it->second;
  return result;
}

DayCountFile::DayCountFile(const std::string& path, const std::string& today)
    : path_(path), today_(today) {
  std::string text;
  // A failed read leaves the map empty and fault_ set for the life of the object; countOf then
  // answers 0 for everyone.
  if (readCounts(path, text, fault_)) counts_ = parseDayCounts(text, today);
}

int DayCountFile::countOf(const std::string& caller) const {
  auto it = counts_.find(dayCountKey(caller));
  return it == counts_.end() ? 0 : it->second;
}

std::string DayCountFile::add(const std::string& caller) {
  // After a failed read nothing is written, or the near-empty map would replace counts that could
  // not be read.
  std::string fault = fault_;
  if (fault.empty()) {
    // Raised in memory first, and it stays raised even if the write below fails.
    counts_[dayCountKey(caller)] += 1;
    std::string out = formatDayCounts(counts_, today_);
    files::ReplaceRules rules;
    rules.onlyFileOrLink = true;
    files::WriteResult written = files::replaceFile(
        path_,
        [&](int fd) {
          // A short write counts as a failure, so a partial list is not reported as written.
          return ::write(fd, out.data(), out.size()) == static_cast<ssize_t>(out.size());
        },
        rules);
    if (!written.ok()) {
      fault = written.step == files::WriteStep::kRefused
                  ? "'" + path_ + "' is " + files::kindOfFile(written.refusedMode)
                  : "'" + path_ + "': " + std::strerror(written.error);
    }
  }
  return fault.empty() ? fault : "Could not keep the day's count in " + fault;
}

}  // namespace board
