// The terminal host's own settings, taken from the front of the command line.
//
// The host and the module share one command line: the host's settings come
// first, as --name=value, and end at the first argument that is not one or at
// a lone "--" (dropped); the rest is the module's, untouched. So a module
// argument that itself begins with "--" is written after "--".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "log/log_file.h"

namespace door {

enum class HostCharset { kByLocale, kUtf8, kCp437 };
// Where the caller is: standard input and output, or the telnet socket of DOOR32.SYS.
enum class HostIo { kAuto, kStdio, kTelnet };
enum class HostNameFrom { kAlias, kReal };
// The unit of the drop file's time left: minutes, as every layout says, or
// seconds, as WWIV writes it into DOOR32.SYS.
enum class HostTimeLeft { kMinutes, kSeconds };

struct HostSettings {
  std::string user;                              // --user: the caller's name; empty when not given
  HostCharset charset = HostCharset::kByLocale;  // --charset=utf8|cp437
  int32_t speed = 115200;                        // --speed: bits per second, above 0
  std::string logPath;      // --log: the log file; empty for the door's own in the system directory
  bool speedGiven = false;  // --speed was given: it overrides the drop file's baud rate
  int32_t throttle = 0;     // --throttle: output paced at these bits per second; 0 not paced

  // The door's settings (see door_setup.h).
  std::string dropFile;                            // --dropfile: the drop file, or its directory
  HostNameFrom nameFrom = HostNameFrom::kAlias;    // --name-from=alias|real
  HostIo io = HostIo::kAuto;                       // --io=auto|stdio|telnet
  int32_t idleSeconds = -1;                        // --idle: 0 no limit; -1 not given
  int32_t node = -1;                               // --node: 0..32767; -1 not given
  std::string logDir;                              // --logdir: the directory of the per-node log
  std::optional<logs::LogCharset> logCharset;      // --log-charset=utf8|cp437; else from the locale
  HostTimeLeft timeLeft = HostTimeLeft::kMinutes;  // --time-left=minutes|seconds
  // --local: no drop file, the caller is the sysop at this terminal. Without
  // it a door entry that forgot its drop file is refused, not run as a sysop.
  bool local = false;
  bool help = false;     // --help: the usage on standard output, nothing else done
  bool version = false;  // --version: the version on standard output, nothing else done
};

struct HostCommandLine {
  HostSettings settings;
  // argv[0], then the module's arguments, then a null pointer: ready to be the
  // module's argv (pointing into the original argv).
  std::vector<char*> moduleArgv;
  // The argument that is no known, well-formed setting; empty when all were.
  std::string badSetting;
  // The first of the module's arguments (not after "--") that is a well-formed
  // host setting, and the module's first argument before it: a sign that the
  // host's settings were written after the module's (a door's delete level).
  std::string lateSetting;
  std::string firstModuleArg;
  bool ok() const { return badSetting.empty(); }
  int moduleArgc() const { return static_cast<int>(moduleArgv.size()) - 1; }
};

HostCommandLine parseHostCommandLine(int argc, char** argv);

// One clause for a message about a visit that cannot start: which host
// setting was not read because it came after the module's arguments. Empty
// when there was none.
std::string lateSettingNote(const HostCommandLine& line);

}  // namespace door
