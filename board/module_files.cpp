#include "board/module_files.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "files/file_io.h"

namespace board {

namespace {

// The module's name without the program's ".exe" on Windows: a board there
// starts the door as WALL.EXE, and Windows itself names it so when started
// as WALL, yet its files are WALL.DAT, WALL.DEF, WALL.CFG, as everywhere.
std::string withoutProgramSuffix(const std::string& path) {
#ifdef _WIN32
  constexpr std::string_view kExe = ".exe";
  if (path.size() > kExe.size() &&
      std::equal(kExe.begin(), kExe.end(), path.end() - kExe.size(),
                 [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); })) {
    return path.substr(0, path.size() - kExe.size());
  }
#endif
  return path;
}

}  // namespace

ModuleFiles moduleFilesOf(const std::string& program) {
  const std::string modulePath = withoutProgramSuffix(program);
  ModuleFiles files;
  files.module = modulePath;
  files.directory = files::directoryOf(modulePath);
  files.wall = modulePath + ".DAT";
  files.templates = modulePath + ".DEF";
  files.settings = modulePath + ".CFG";
  files.dayCounts = modulePath + ".DAY";
  files.network = modulePath + ".NET";
  files.networkState = modulePath + ".SQLITE";
  files.toolLog = files.directory + "/murivex.log";
  return files;
}

std::string wallLockPathOf(const std::string& realWallPath) {
  return realWallPath + ".LCK";
}

std::string postersPathOf(const std::string& realWallPath) {
  return realWallPath + ".WHO";
}

}  // namespace board
