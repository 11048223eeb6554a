#include "board/screen_texts.h"

#include <cstdio>
#include <ctime>

namespace board {

namespace {

std::string wallDate(std::time_t when) {
  char date[22] = "";
  std::tm local{};
  if (::localtime_r(&when, &local) != nullptr) {
    // Two-digit years are the wall's own look: the date must be 20 characters.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-y2k"
    std::strftime(date, 21, "at %H:%M on %m/%d/%y", &local);
#pragma GCC diagnostic pop
  }
  return date;
}

}  // namespace

std::string authorRowOf(const WallEntry& entry) {
  char row[100];
  std::snprintf(row, sizeof row, "%56s%21s", authorOf(entry).c_str(),
                wallDate(entryTime(entry)).c_str());
  return row;
}

}  // namespace board
