// Paths as Windows gives them back, in the form the system writes and
// compares: GetFinalPathNameByHandle names a file "\\?\C:\BBS\WALL" or, on
// a share, "\\?\UNC\server\share\WALL"; the same files are "C:\BBS\WALL"
// and "\\server\share\WALL" to the sysop, in the settings and to every other
// program. Dropping the "\\?\" alone would leave a share as "UNC\server\...",
// a relative path.
#pragma once

#include <string>

inline std::string murivexDosPathOf(const std::string& final) {
  if (final.rfind("\\\\?\\UNC\\", 0) == 0) return "\\\\" + final.substr(8);
  if (final.rfind("\\\\?\\", 0) == 0) return final.substr(4);
  return final;
}
