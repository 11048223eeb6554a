// The file that keeps how many lines each caller added today (module path +
// ".DAY"), for the lines-per-day rule: "YYYY-MM-DD<TAB>count<TAB>name" lines,
// only today's kept. Opened without following a link or waiting; held under
// its own flock(2) while it is read and rewritten, so two nodes' additions
// both count.
#pragma once

#include <string>

// Today's date in local time, as the file writes it.
std::string dayCountToday();

// The caller's count for today; 0 when the file is missing or unreadable.
int readDayCount(const std::string& path, const std::string& today, const std::string& caller);

// Adds one to the caller's count for today. Empty when done, else the fault
// for the log.
std::string addDayCount(const std::string& path, const std::string& today,
                        const std::string& caller);
