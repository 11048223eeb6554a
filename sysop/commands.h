// The tool's commands, one table of them: each one's name, how many
// arguments it takes, whether it needs the module's wall, its help, and the
// handler that runs it. The handlers live one file per group: the wall's
// lines (commands_wall.cpp), the wall as files (commands_files.cpp), the
// templates, the network's poll; init.cpp and check.cpp.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "sysop/tool.h"

using CommandArgs = std::vector<std::string>;

struct Command {
  const char* name;
  std::size_t arity;  // the arguments it takes after its name
  // Refused, without touching anything, when the module's template and wall
  // files are not there: a mistyped --module must not run on an empty wall.
  bool needsWall;
  int (*run)(Tool& tool, const CommandArgs& args);
  const char* usage;  // its line after "--module=PATH"
  const char* help;   // what --help after it says
  // What its argument is, for the line that says it is missing; null for a
  // command without one.
  const char* argument = nullptr;
};

// The command of that name; null for none.
const Command* findCommand(const std::string& name);

int listCommand(Tool& tool, const CommandArgs& args);
int showCommand(Tool& tool, const CommandArgs& args);
int deleteCommand(Tool& tool, const CommandArgs& args);
int clearCommand(Tool& tool, const CommandArgs& args);
int exportCommand(Tool& tool, const CommandArgs& args);
int restoreCommand(Tool& tool, const CommandArgs& args);
int refreshCommand(Tool& tool, const CommandArgs& args);
int templatesCommand(Tool& tool, const CommandArgs& args);
int pollCommand(Tool& tool, const CommandArgs& args);
int netCommand(Tool& tool, const CommandArgs& args);
