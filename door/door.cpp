// The door's start: the host settings, the caller, and a visit that cannot
// start told to the caller, the sysop and the log.
#include "door/door.h"

#include <langinfo.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "door/caller_watch.h"
#include "door/door_setup.h"
#include "door/host_settings.h"
#include "door/terminal_host.h"
#include "door/transport.h"
#include "files/board_owner.h"
#include "files/file_io.h"
#include "log/log_file.h"
#include "term/terminal_guard.h"

namespace door {

namespace {

bool localeIsUtf8() {
  std::string previous = std::setlocale(LC_CTYPE, nullptr);
  bool utf8 =
      std::setlocale(LC_CTYPE, "") != nullptr && std::strcmp(::nl_langinfo(CODESET), "UTF-8") == 0;
  std::setlocale(LC_CTYPE, previous.c_str());
  return utf8;
}

// The name the program was started by, for its messages.
std::string programName(int argc, char** argv) {
  if (argc < 1 || argv[0] == nullptr || *argv[0] == '\0') return "door";
  const char* slash = std::strrchr(argv[0], '/');
  return slash != nullptr && slash[1] != '\0' ? slash + 1 : argv[0];
}

// What begins each line the door writes on standard error. At a terminal it
// is the program's name, as with any command a sysop types; elsewhere standard
// error goes to the BBS's log, which puts the program's name in front itself
// (Synchronet's "WALL: ..."), so it is left out there.
std::string stderrPrefix(const std::string& program) {
  return ::isatty(STDERR_FILENO) == 1 ? program + ": " : std::string();
}

// What --help prints: the host settings, then the module's arguments.
std::string usage(const std::string& program, const DoorIdentity& identity) {
  std::string text = "Usage: " + program + " [HOST SETTINGS] [--]";
  if (!identity.moduleUsage.empty()) text += " " + identity.moduleUsage;
  text += "\n\n" + identity.name + " " + identity.version +
          ", a door. Host settings come first; a lone -- ends them.\n\nHost settings:\n";
  text +=
      "  --dropfile=PATH         the drop file (DOOR32.SYS, DOOR.SYS, DORINFOn.DEF), or a\n"
      "                          directory: its newest drop file (default $SBBSNODE)\n"
      "  --local                 a local session: no drop file, the sysop at this terminal\n"
      "  --user=NAME             the caller's name (default: the drop file's; locally $USER)\n"
      "  --name-from=alias|real  which of the drop file's names is the caller's (default alias)\n"
      "  --charset=utf8|cp437    the terminal's character set (default: CP437 with a drop\n"
      "                          file, else from the locale)\n"
      "  --speed=BPS             the line speed the door believes in (default: the drop file's)\n"
      "  --io=auto|stdio|telnet  where the caller is (default auto)\n"
      "  --idle=SECONDS          the inactivity limit, 0 for none (default 300 with a drop file)\n"
      "  --node=N                the node number (default: the drop file's, $SBBSNNUM, 1)\n"
      "  --log=PATH              the log file (default " +
      identity.logStem + "<node>.log, locally " + identity.logStem +
      ".log)\n"
      "  --logdir=DIR            the directory of the log (default: the current directory)\n"
      "  --log-charset=utf8|cp437  the log's character set (default: from the locale)\n"
      "  --time-left=minutes|seconds  the unit of the drop file's time left (default\n"
      "                          minutes; WWIV writes seconds)\n"
      "  --throttle=BPS          paces the output at BPS bits per second\n"
      "  --help                  this text\n"
      "  --version               the version\n";
  if (!identity.moduleHelp.empty())
    text += "\n" + identity.name + "'s arguments:\n" + identity.moduleHelp;
  return text;
}

// Standard error shows on the caller's screen: the same file as standard
// output, where the caller is on standard I/O.
bool stderrIsCallersScreen(int socket) {
  struct stat out {};
  struct stat err {};
  return socket < 0 && ::fstat(STDOUT_FILENO, &out) == 0 && ::fstat(STDERR_FILENO, &err) == 0 &&
         out.st_dev == err.st_dev && out.st_ino == err.st_ino;
}

// A visit that cannot start: one line to the caller (on the telnet socket when
// the drop file named one, else on standard output), and to the sysop on
// standard error, unless that is the caller's screen too, and in the log.
int refuseVisit(const CallerSetupResult& setup, const DoorIdentity& identity,
                const std::string& prefix, logs::LogCharset logCharset, bool logIt = true) {
  ::signal(SIGPIPE, SIG_IGN);  // a caller already gone must not end it before the sysop hears
  std::string toCaller = identity.name + " cannot start: " + setup.error + "\r\n";
  if (setup.socket >= 0) {
    Transport line(setup.socket, setup.socket, true);
    line.write(toCaller);
  } else {
    Transport line(STDIN_FILENO, STDOUT_FILENO, false);
    line.write(toCaller);
  }
  if (!stderrIsCallersScreen(setup.socket))
    std::fprintf(stderr, "%s%s\n", prefix.c_str(), setup.error.c_str());
  if (!logIt) return kExitCannotStart;
  logs::HostLog log(setup.logPath, identity.name, logCharset);
  log.onFailure([&](const std::string& why) {
    std::fprintf(stderr, "%sthe log '%s' cannot be written: %s\n", prefix.c_str(),
                 setup.logPath.c_str(), why.c_str());
  });
  log.write("cannot start: " + setup.error);
  return kExitNoCaller;
}

}  // namespace

int runDoor(int argc, char** argv, const DoorIdentity& identity, host::ModuleMain moduleMain) {
  // Before anything opens a file or a pipe: none of them may become the
  // caller's input or screen.
  term::openClosedStandardDescriptors();
  term::standardStreamsAsBytes();
  std::string program = programName(argc, argv);
  std::string prefix = stderrPrefix(program);
  HostCommandLine line = parseHostCommandLine(argc, argv);
  if (!line.ok()) {
    std::fprintf(stderr, "%sunknown host setting '%s'\n", prefix.c_str(), line.badSetting.c_str());
    return kExitBadSetting;
  }
  if (line.settings.help || line.settings.version) {
    std::string text = line.settings.help ? usage(program, identity)
                                          : identity.name + " " + identity.version + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? kExitVisit : kExitBadSetting;
  }
  CallerSetupResult setup = setUpCaller(line.settings, identity.logStem,
                                        [](const char* name) { return std::getenv(name); });
  logs::LogCharset logCharset = line.settings.logCharset.value_or(logs::logCharsetFromLocale());
  // Started as root, the door works as its board's owner from here on: the
  // drop file is read and the caller's socket open, and every file it opens
  // after this (the log, the door's own) is the board's. A board whose way
  // can be changed by another user is not worked on, nor its log written.
  files::OwnerSwitch owner = files::becomeBoardOwner(
      files::directoryOf(argc > 0 && argv[0] != nullptr ? argv[0] : ""), std::nullopt);
  if (!owner.ok()) {
    setup.error = owner.error;
    if (setup.caller) setup.socket = setup.caller->socket;
    return refuseVisit(setup, identity, prefix, logCharset, false);
  }
  if (!setup.caller) {
    // "WALL 40000 --dropfile=F": the reason may be a setting in the wrong place.
    std::string late = lateSettingNote(line);
    if (!late.empty()) setup.error += " (" + late + ")";
    return refuseVisit(setup, identity, prefix, logCharset);
  }
  const CallerSetup& caller = *setup.caller;

  host::UserRecord user{};
  std::strncpy(user.name, caller.name.c_str(), sizeof user.name - 1);
  user.level = caller.level;
  user.flags = caller.ansi ? host::kUserFlagAnsi : 0;

  bool utf8 = caller.charset == HostCharset::kByLocale ? localeIsUtf8()
                                                       : caller.charset == HostCharset::kUtf8;
  logs::HostLog log(caller.logPath, identity.name + ", node " + std::to_string(caller.node),
                    logCharset);
  bool errIsCallers = stderrIsCallersScreen(caller.socket);
  log.onFailure([&](const std::string& why) {
    if (errIsCallers) return;
    std::fprintf(stderr, "%sthe log '%s' cannot be written: %s\n", prefix.c_str(),
                 caller.logPath.c_str(), why.c_str());
  });
  if (caller.door) log.write(caller.summary);

  int status = kExitVisit;
  {
    Transport transport(caller.socket >= 0 ? caller.socket : STDIN_FILENO,
                        caller.socket >= 0 ? caller.socket : STDOUT_FILENO, caller.telnet);
    // A line that takes no output is as good as an idle caller.
    if (caller.idleSeconds > 0) transport.setStallLimit(caller.idleSeconds * 1000);
    CallerWatch watch(
        steadyMs(),
        caller.idleSeconds > 0 ? caller.idleSeconds * CallerWatch::Ms{1000} : CallerWatch::kNoLimit,
        caller.secondsLeft >= 0 ? caller.secondsLeft * CallerWatch::Ms{1000}
                                : CallerWatch::kNoLimit);
    // Bytes 0x80-0x9F go out as CP437 only to a terminal said to be CP437
    // (a door's caller, or --charset=cp437), not to one of a locale's 8-bit set.
    TerminalHost host(transport, utf8, caller.charset == HostCharset::kCp437, caller.ansi, log,
                      watch, identity);
    host.throttle(line.settings.throttle);
    host.reportTo(prefix, errIsCallers);
    if (!caller.door) host.endOnFreshLine();
    std::vector<int> hangups = {SIGHUP, SIGTERM};
    // In a door visit nobody sits at the door's console to interrupt it: an
    // interrupt comes from the BBS or its sysop, and ends the visit as a
    // hang-up does (departure line, activity file removed).
    if (caller.door) hangups.insert(hangups.end(), {SIGINT, SIGQUIT});
    host.begin(std::move(hangups));
    host::HostContext context{host, user, caller.node, ".", caller.speed};
    try {
      moduleMain(context, line.moduleArgc(), line.moduleArgv.data());
    } catch (const host::HostExited& exited) {
      status = exited.status;
    }
  }
  return status;
}

}  // namespace door
