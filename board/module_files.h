// The names of a module's files. A board installs the wall as one path, the
// module's (the door is started with it, the sysop's tool is given it), and
// every file the wall keeps is named from it here alone, so that the door,
// the tool, the network and the checks can never disagree on one.
#pragma once

#include <string>

namespace board {

struct ModuleFiles {
  std::string module;        // the path itself: WALL
  std::string directory;     // the directory it is in
  std::string wall;          // WALL.DAT, the wall's records
  std::string templates;     // WALL.DEF, the colour templates
  std::string settings;      // WALL.CFG, moderation and exports
  std::string dayCounts;     // WALL.DAY, the lines each caller added today
  std::string network;       // WALL.NET, the link to the board's network
  std::string networkState;  // WALL.SQLITE, the network database unless WALL.NET names another
  std::string toolLog;       // murivex.log beside it, the tool's and the network's log
};

ModuleFiles moduleFilesOf(const std::string& modulePath);

// Beside the wall's real file (the wall file's target when it is a link, so
// that every name of one wall shares them): the nodes' lock and who posted
// each line.
std::string wallLockPathOf(const std::string& realWallPath);
std::string postersPathOf(const std::string& realWallPath);

}  // namespace board
