// murivex: the sysop's shell tool for a Murivex wall. It works on the door's
// own files, named as the door names them (the module path), and changes the
// wall only as a caller's visit does: under the same lock, saved atomically,
// logged, and followed by a refresh of the files the settings file exports.
// Here: the command line read and checked, then the command's handler run
// (commands.h).
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "files/board_owner.h"
#include "files/file_io.h"
#include "sysop/commands.h"
#include "sysop/tool.h"
#include "sysop/wall_access.h"

namespace {

constexpr const char* kVersion = MURIVEX_VERSION;

const char kUsageText[] =
    "Usage: %s --module=PATH COMMAND [ARGUMENTS]\n"
    "The sysop's tool for a Murivex wall. PATH is the module's path as the door\n"
    "names it (the wall is PATH.DAT, the templates PATH.DEF, the settings PATH.CFG).\n"
    "\n"
    "Commands:\n"
    "  init [--owner=USER]  makes a new board's door directory (keeps what is there)\n"
    "  list [--json]        the lines, numbered as callers see them\n"
    "  show                 the wall as a caller sees it, on this terminal\n"
    "  delete ID            removes the line with that id (as 'list' shows it)\n"
    "  delete N --text=TEXT removes line N (1 = newest) if its text is TEXT\n"
    "  clear                removes every line\n"
    "  export FILE          writes the wall to FILE (.ans .asc .txt .htm .html .inc .json)\n"
    "  restore FILE         replaces the wall with a JSON export, checked whole first\n"
    "  refresh              rewrites every file the settings file exports\n"
    "  check                names every problem in PATH.CFG, .NET, .DEF and .DAT\n"
    "  templates            each template painted on the chooser's sample\n"
    "  poll                 exchanges the wall's lines with its board (PATH.NET)\n"
    "  net                  the wall's own lines as the network knows them\n"
    "\n"
    "Options:\n"
    "  --module=PATH        the module (required)\n"
    "  --log=FILE           the log of changes (default: murivex.log beside the module)\n"
    "  --owner=USER[:GROUP] as root: the board's owner, whom the tool works as\n"
    "                       (default: the owner of the module's directory)\n"
    "  --charset=utf8|cp437 this terminal's character set (default: from the locale)\n"
    "  --log-charset=utf8|cp437  the log's character set (default: from the locale)\n"
    "  --help               this text; after a command, that command's\n"
    "  --version            the version\n"
    "\n"
    "Exit status: 0 done, 1 failed (nothing changed), 2 a wrong command line,\n"
    "3 the change is made but its log could not be written.\n";

void printUsage() {
  std::printf(kUsageText, programName);
}

void printCommandHelp(const Command& command) {
  std::printf("Usage: %s --module=PATH %s\n%s", programName, command.usage, command.help);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 0 && argv[0] != nullptr && *argv[0] != '\0') {
    const char* slash = std::strrchr(argv[0], '/');
    programName = slash != nullptr ? slash + 1 : argv[0];
  }
  Options options;
  if (!parseOptions(argc, argv, options)) return kUsage;
  if (options.version) {
    std::printf("%s %s\n", programName, kVersion);
    return kOk;
  }
  if (options.words.empty() || (options.words[0] == "help" && options.words.size() == 1)) {
    if (options.help || !options.words.empty()) {
      printUsage();
      return kOk;
    }
    printUsage();
    return kUsage;
  }
  std::string command = options.words[0];
  std::vector<std::string> args(options.words.begin() + 1, options.words.end());
  if (command == "help") {
    command = args[0];
    options.help = true;
    args.clear();
  }
  const Command* known = findCommand(command);
  if (known == nullptr) {
    fail("unknown command '" + command + "' (see " + programName + " --help)");
    return kUsage;
  }
  if (options.help) {
    printCommandHelp(*known);
    return kOk;
  }
  std::size_t wanted = known->arity;
  if (args.size() != wanted) {
    std::string what = "too many arguments";
    if (args.size() < wanted)
      what = std::string("missing ") + (known->argument != nullptr ? known->argument : "arguments");
    fail(command + ": " + what + "; usage: " + programName + " --module=PATH " + known->usage);
    return kUsage;
  }
  if (options.json && command != "list") {
    fail(command + ": --json belongs to list");
    return kUsage;
  }
  if (options.format && command != "export") {
    fail(command + ": --format belongs to export");
    return kUsage;
  }
  if (options.text && command != "delete") {
    fail(command + ": --text belongs to delete");
    return kUsage;
  }
  if (options.module.empty()) {
    fail(command +
         ": no --module=PATH (the module's path as the door names it, e.g. "
         "/sbbs/xtrn/murivex/WALL)");
    return kUsage;
  }

  // Started as root, the tool works as the board's owner (init makes the
  // board's directories first, and takes the owner itself).
  if (command != "init") {
    std::optional<files::Identity> named;
    if (options.owner) {
      std::string error;
      named = files::identityNamed(*options.owner, error);
      if (!named) {
        fail(command + ": --owner=" + *options.owner + ": " + error);
        return kUsage;
      }
      if (::geteuid() != 0 && named->uid != ::geteuid()) {
        fail(command + ": --owner=" + *options.owner + " needs root");
        return kFailed;
      }
    }
    files::OwnerSwitch owner = files::becomeBoardOwner(files::directoryOf(options.module), named);
    if (!owner.ok()) {
      fail(command + ": " + owner.error);
      return kFailed;
    }
  }

  // A mistyped --module must not run on an empty wall, nor leave files behind
  // (check reports a missing file as one of its problems).
  if (known->needsWall) {
    std::string missing = missingModuleFiles(options.module);
    if (!missing.empty()) {
      fail(command + ": " + missing);
      return kFailed;
    }
  }
  Tool tool(options);
  return known->run(tool, args);
}
