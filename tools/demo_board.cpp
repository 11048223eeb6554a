// demo_board: writes the wall of a demo board, a few lines already on it, so
// that the wall can be tried at once. (The demo's templates are made with
// coloredit itself, from tools/demo-templates.keys.)
//
//   demo_board MODULE_PATH     writes MODULE_PATH.DAT unless a wall is there
//                              already: callers' lines are kept from one demo
//                              to the next.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "board/module_files.h"
#include "board/wall_entry.h"

namespace {

struct Line {
  const char* text;
  const char* author;
  int hoursAgo;
  int8_t templateIndex;
};

const Line kLines[] = {
    {"Welcome to the wall! Press A and leave a line for the next caller.", "The Sysop", 50, 0},
    {"Anyone up for a game of LORD tonight? I'll be on node 2.", "Red Dragon", 30, 1},
    {"The new file area is great - thanks for the uploads!", "Modem Maniac", 20, 4},
    {"Greetings from a 2400 baud line, still going strong.", "Old Timer", 6, 3},
    {"Cold out here... keep the coffee warm, sysop.", "Frost", 1, 2},
    {"Neon lights and ANSI nights: this wall has style.", "Pixel", 0, 5},
};

bool writeRecords(const std::string& path, const void* data, std::size_t size, std::size_t count) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(data, size, count, f) == count;
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: demo_board MODULE_PATH\n");
    return 2;
  }
  std::string module = argv[1];
  std::string wall = board::moduleFilesOf(module).wall;
  if (std::FILE* existing = std::fopen(wall.c_str(), "rb")) {
    std::fclose(existing);
    return 0;
  }
  std::vector<board::WallEntry> entries;
  std::time_t now = std::time(nullptr);
  for (const Line& line : kLines) {
    board::WallEntry e{};
    std::strncpy(e.text, line.text, sizeof e.text - 1);
    std::strncpy(e.author, line.author, sizeof e.author - 1);
    board::setEntryTime(e, now - line.hoursAgo * 3600);
    e.templateIndex = line.templateIndex;
    entries.push_back(e);
  }
  if (!writeRecords(wall, entries.data(), sizeof(board::WallEntry), entries.size())) {
    std::perror(wall.c_str());
    return 1;
  }
  return 0;
}
