// Who the caller is and where: everything the terminal host needs for one
// visit, from its settings, the drop file and the BBS's environment.
//
// With a drop file the caller is the one the BBS describes (a door visit);
// without one it is the local sysop at this terminal, with every right.
//
// The drop file is the one --dropfile names; a directory there, or the node
// directory in $SBBSNODE (Synchronet) when --dropfile is not given, is looked
// in for the newest DOOR32.SYS, DOOR.SYS or DORINFOn.DEF. The node is --node,
// else the drop file's, else $SBBSNNUM, else the n of DORINFOn.DEF, else 1.
// A door's caller speaks CP437, unless --charset says otherwise or a
// terminal.ini beside the drop file (Synchronet's) names the caller's set.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "door/host_settings.h"

namespace door {

struct CallerSetup {
  bool door = false;         // a drop file describes the caller
  std::string dropFilePath;  // the file read, for a door visit
  std::string name;          // at most 35 characters
  uint16_t level = 65535;
  bool ansi = true;
  int16_t node = 1;
  int32_t speed = 115200;    // what the module believes the line's speed to be
  int64_t secondsLeft = -1;  // the caller's time; -1 for no limit
  int32_t idleSeconds = 0;   // the inactivity limit; 0 for none
  HostCharset charset = HostCharset::kByLocale;
  bool telnet = false;  // speak telnet on the line
  int socket = -1;      // the line is this inherited socket; -1: standard input and output
  std::string logPath;
  std::string summary;  // a door visit's facts in one line, for the log
};

struct CallerSetupResult {
  std::optional<CallerSetup> caller;
  // Without a caller: one line naming the file and what is wrong with it.
  std::string error;
  int socket = -1;      // a telnet socket on which the caller can be told; -1: standard output
  std::string logPath;  // where the sysop reads of it
};

// getenv, or a table in tests.
using Environment = std::function<const char*(const char*)>;

// logStem names the log: <logStem><node>.log, or <logStem>.log where no node
// is known (a local session, a drop file that could not be read).
CallerSetupResult setUpCaller(const HostSettings& settings, const std::string& logStem,
                              const Environment& environment);

}  // namespace door
