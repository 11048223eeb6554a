// The file that keeps how many lines each caller added today (module path +
// ".DAY"), for the lines-per-day rule: "YYYY-MM-DD<TAB>count<TAB>name" lines,
// only today's kept. Opened without following a link or waiting; held under
// its own flock(2) while it is read and rewritten.
//
// The limit is kept by the A command in two places: a look before the caller
// types (readDayCount), so that a caller at the limit is not asked for a line,
// and the check that counts (DayCountFile), made under the wall's lock in the
// same step as the save, so that two nodes of one caller cannot both pass.
// A file that cannot be used (a link, a FIFO, a directory, one that cannot be
// read) is a fault: the rule cannot be kept, and the line is refused.
#pragma once

#include <map>
#include <string>

// Today's date in local time, as the file writes it.
std::string dayCountToday();

struct DayCount {
  int count = 0;
  std::string fault;  // why the count cannot be had; empty when it was read
};

// The caller's count for today; 0 when there is no file yet.
DayCount readDayCount(const std::string& path, const std::string& today, const std::string& caller);

// The file opened (created when missing), locked and read, for one count.
// The lock is held until the object goes.
class DayCountFile {
 public:
  DayCountFile(const std::string& path, const std::string& today);
  ~DayCountFile();
  DayCountFile(const DayCountFile&) = delete;
  DayCountFile& operator=(const DayCountFile&) = delete;

  // Why the file cannot be used; empty when it is open and read.
  const std::string& fault() const { return fault_; }
  int countOf(const std::string& caller) const;
  // Adds one to the caller's count and writes the file. Empty when done,
  // else the fault for the log.
  std::string add(const std::string& caller);

 private:
  std::string path_;
  std::string today_;
  int fd_ = -1;
  std::map<std::string, int> counts_;
  std::string fault_;
};
