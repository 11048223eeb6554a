// demo_board: makes the data files of a demo wall, so that the wall can be
// tried at once: a handful of templates and a few lines already written.
//
//   demo_board MODULE_PATH     writes MODULE_PATH.DEF, and MODULE_PATH.DAT
//                              unless a wall is there already (callers' lines
//                              are kept from one demo to the next).
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "templates/color_template.h"
#include "wall/wall_entry.h"

namespace {

ColorTemplate colours(std::vector<uint8_t> list, uint8_t restart) {
  ColorTemplate t{};
  t.count = static_cast<int8_t>(list.size());
  t.restart = restart;
  for (std::size_t i = 0; i < list.size(); ++i) t.colors[i] = list[i];
  return t;
}

const std::vector<ColorTemplate> kTemplates = {
    colours({0x0C, 0x0E, 0x0A, 0x0B, 0x09, 0x0D}, 0),  // rainbow, running on
    colours({0x0F, 0x0E, 0x0C, 0x04}, 1),              // fire: every word flares white
    colours({0x0F, 0x0B, 0x03, 0x0B}, 0),              // ice
    colours({0x0A}, 0),                                // plain light green
    colours({0x1F, 0x1B, 0x13}, 1),                    // surf on a blue sea
    colours({0x0D, 0x05}, 0),                          // neon
    colours({0x6E, 0x6F, 0x6E, 0x60}, 1),              // gold on brown
    colours({0x08, 0x07, 0x0F, 0x07}, 0),              // steel
};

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
  if (!writeRecords(module + ".DEF", kTemplates.data(), sizeof(ColorTemplate), kTemplates.size())) {
    std::perror((module + ".DEF").c_str());
    return 1;
  }
  std::string wall = module + ".DAT";
  if (std::FILE* existing = std::fopen(wall.c_str(), "rb")) {
    std::fclose(existing);
    return 0;
  }
  std::vector<WallEntry> entries;
  std::time_t now = std::time(nullptr);
  for (const Line& line : kLines) {
    WallEntry e{};
    std::strncpy(e.text, line.text, sizeof e.text - 1);
    std::strncpy(e.author, line.author, sizeof e.author - 1);
    setEntryTime(e, now - line.hoursAgo * 3600);
    e.templateIndex = line.templateIndex;
    entries.push_back(e);
  }
  if (!writeRecords(wall, entries.data(), sizeof(WallEntry), entries.size())) {
    std::perror(wall.c_str());
    return 1;
  }
  return 0;
}
