// The sysop tool's one way to the door's files: the wall, read as it is and
// changed under the same lock and atomic save that every visit uses, and the
// templates, read only, each through the board's own owner and reader.
// Nothing else in the tool opens or writes them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "board/wall_entry.h"
#include "templates/color_template.h"

struct WallRead {
  bool ok = false;
  bool exists = false;                    // false: no wall file yet (the first visit writes it)
  std::vector<board::WallEntry> entries;  // oldest first, as the file holds them
  // Who posted each entry, as the door keeps it beside the wall: "" where it
  // is not known (a line from before it was kept, from the network, restored).
  std::vector<std::string> posters;
  std::string posterFault;  // why who posted cannot be read; empty when it was
  std::string error;        // one line naming the fault
};

// The wall file (module path + ".DAT") as it is now, read as the door reads
// it; no wall file yet is an empty wall, and nothing is created.
WallRead readWallFile(const std::string& modulePath);

struct TemplatesRead {
  bool ok = false;
  std::vector<templates::ColorTemplate> templates;  // up to 18, in the file's order
  std::string error;
};

// The module's template file, read by the door's own reader; the fault as
// the tool names it.
TemplatesRead readTemplates(const std::string& modulePath);

struct WallChange {
  bool ok = false;       // the wall file holds the result (or nothing was to be done)
  bool changed = false;  // something was written
  std::vector<board::WallEntry> entries;  // the wall as it is now, oldest first
  std::string error;
};

// Who posted entry, as the poster file beside the wall keeps it now; "" when
// not known. For a change's callback, which sees the wall before it is saved.
std::string posterOf(const std::string& modulePath, const board::WallEntry& entry);

// Applies change to the wall as the file holds it now, under the nodes'
// lock, and saves the result atomically. change returns false when there is
// nothing to do; nothing is written then.
WallChange changeWallFile(const std::string& modulePath,
                          const std::function<bool(std::vector<board::WallEntry>&)>& change);

// Under the same lock: the wall file rewritten whole from entries (oldest
// first, at most nine), as a restore does.
WallChange replaceWallFile(const std::string& modulePath,
                           const std::vector<board::WallEntry>& entries);

// Empty when the module's template file and wall file are both there; else
// one line naming what is missing. Looks only: nothing is created. (A wall
// file that is a link counts as there; where it leads is the wall's to judge.)
std::string missingModuleFiles(const std::string& modulePath);
