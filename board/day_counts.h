// The file that keeps how many lines each caller added today (module path +
// ".DAY"), for the lines-per-day rule: "YYYY-MM-DD<TAB>count<TAB>name" lines,
// only today's kept. Read without following a link or waiting, and written
// whole under a fresh name and renamed into place, so that a reader never
// sees it torn and a process killed while it writes loses no count. Writers
// need no lock of their own: every count is added under the wall's lock.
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

namespace board {

// The file's text, pure: the day's counts of lines added, by caller. Names are
// kept in lower case; lines of another day, or not in this form, are dropped.
std::map<std::string, int> parseDayCounts(const std::string& text, const std::string& today);
std::string formatDayCounts(const std::map<std::string, int>& counts, const std::string& today);
// The key a caller's name is counted under: its outer blanks and the case of
// its ASCII letters aside, and no tab or line end to break the file's line.
std::string dayCountKey(const std::string& caller);

// Today's date in local time, as the file writes it.
std::string dayCountToday();

struct DayCount {
  int count = 0;
  std::string fault;  // why the count cannot be had; empty when it was read
};

// The caller's count for today; 0 when there is no file yet.
DayCount readDayCount(const std::string& path, const std::string& today, const std::string& caller);

// The file read for one count, under the wall's lock; add() replaces it.
class DayCountFile {
 public:
  DayCountFile(const std::string& path, const std::string& today);

  // Why the file cannot be used; empty when it is open and read.
  const std::string& fault() const { return fault_; }
  int countOf(const std::string& caller) const;
  // Adds one to the caller's count and replaces the file (created when
  // missing). Empty when done, else the fault for the log.
  std::string add(const std::string& caller);

 private:
  std::string path_;
  std::string today_;
  std::map<std::string, int> counts_;
  std::string fault_;
};

}  // namespace board
