#include "board/module_files.h"

#include "files/file_io.h"

ModuleFiles moduleFilesOf(const std::string& modulePath) {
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
