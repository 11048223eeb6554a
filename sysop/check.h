// murivex check: every problem the door would meet in a module's files, each
// named with its file and line, so that a sysop hears of them before a caller
// does (the door itself only logs them, once every visit).
#pragma once

#include <string>
#include <vector>

struct ModuleProblem {
  std::string file;  // the module's path with the file's extension
  int line = 0;      // 0: the file as a whole
  std::string text;
};

// The settings file (PATH.CFG: every line the door leaves off), the network
// settings (PATH.NET: whatever makes them unusable, and packets the point's
// flow files list in a directory it does not name), the templates (PATH.DEF:
// missing, unreadable, torn, more than the door reads) and the wall (PATH.DAT:
// unreadable, torn, more lines than the door reads). A file the door does
// without (PATH.CFG, PATH.NET, and PATH.DAT, which the first visit writes) may
// be missing. Reads only: nothing is created or changed. With
// exportDirectories, also each export whose directory does not exist or may
// not be written into (a refresh, which has just tried to write them and said
// why it could not, leaves that out).
std::vector<ModuleProblem> checkModule(const std::string& modulePath,
                                       bool exportDirectories = true);

// "FILE:LINE: text" ("FILE: text" for the file as a whole), its control bytes
// and anything that is no UTF-8 shown as \xHH, so that a hostile file cannot
// drive the terminal.
std::string describeProblem(const ModuleProblem& problem);

// The command: every problem on standard output, one a line, and 1; or one
// line saying there is none, and 0.
int checkCommand(const std::string& modulePath);
