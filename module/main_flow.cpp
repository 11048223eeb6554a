// The visit's driver: start-up in a fixed order, the one-key command loop, and
// leaving. Each step's own work lives in the file named after it.
#include "module/main_flow.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "board/moderation.h"
#include "board/module_files.h"
#include "board/settings_file.h"
#include "board/wall_entry.h"
#include "board/wall_file.h"
#include "board/wall_settings.h"
#include "exports/export_targets.h"
#include "files/file_io.h"
#include "host/host.h"
#include "module/activity.h"
#include "module/closing.h"
#include "module/color_templates.h"
#include "module/network_feed.h"
#include "module/screens.h"
#include "module/wall_commands.h"
#include "term/decimal.h"

namespace wall {

namespace {

constexpr uint16_t kDefaultDeleteLevel = 32000;
// What the node's activity file says of a caller on the wall: the wall's own
// text, which does not follow the package's version.
constexpr char kActivityText[] = "Murivex v1.01";
// The data file names take argv[0] and a four-character extension in 80 bytes.
constexpr std::size_t kModulePathLimit = 75;

struct Options {
  uint16_t deleteLevel = kDefaultDeleteLevel;
  bool noLog = false;
  bool noActivity = false;
};

Options readArguments(int argc, char** argv) {
  Options options;
  if (argc > 1) options.deleteLevel = static_cast<uint16_t>(term::readDecimal(argv[1]));
  for (int i = argc - 1; i >= 2; --i) {
    const char* arg = argv[i];
    if (std::strlen(arg) < 3) continue;
    int option = std::toupper(static_cast<unsigned char>(arg[2]));
    if (option == 'L') options.noLog = true;
    if (option == 'U') options.noActivity = true;
  }
  return options;
}

// The caller's name from the host's record, which need not hold a terminator.
std::string callerName(const host::UserRecord& user) {
  return std::string(user.name, strnlen(user.name, sizeof user.name));
}

// Everything one visit holds, from the gate to the farewell. A visit starts
// from a fresh one, so a host that runs several visits in one process (the
// tests do) gives each the same start.
struct Visit {
  explicit Visit(host::HostContext& context)
      : activity(context.systemPath, context.node), network(context) {}

  Options options;
  board::TemplateSet templates;
  board::Wall wall;
  std::optional<board::WallFile> wallFile;
  ActivityFile activity;
  std::string caller;
  // From the wall's settings file, read once at the start of the visit.
  AddModeration moderation;
  std::vector<board::ExportTarget> exports;
  // The board's network, when the module has a network settings file.
  NetworkFeed network;
};

// The wall's settings file (<module>.CFG), if there is one: the moderation
// rules and the exports. What is wrong in it is logged at every visit, line
// by line in the file's order, and left off; a missing file sets nothing.
void readWallSettings(host::HostContext& context, const std::string& modulePath, Visit& visit) {
  board::ModuleFiles names = board::moduleFilesOf(modulePath);
  board::WallSettings settings = board::readWallSettings(names);
  if (!settings.error.empty()) hostLog(context, 0, "Settings: %s", settings.error.c_str());
  for (const auto& fault : settings.faults())
    hostLog(context, 0, "Settings '%s', %s", settings.path.c_str(),
            board::describeFault(fault).c_str());
  visit.moderation.rules = settings.moderation;
  visit.moderation.dayCountPath = names.dayCounts;
  visit.exports = settings.exports;
}

using files::describe;

// A start-up failure: the reason into the log, with the file's path and the
// system's error text, then the caller's line where the cursor stands, and
// the module ends.
[[noreturn]] void endAtStart(host::HostContext& context, const std::string& reason,
                             const std::string& callerLine) {
  hostLog(context, 0, "%s", reason.c_str());
  hostPrintf(context, "%s", callerLine.c_str());
  hostExit(context);
}

// The one place that hears of every change the visit saved to the wall file:
// the starter entry written, a line added, a line deleted, lines from the
// network merged. Whatever must follow the wall hooks in here (the network
// is told of added lines alone: deletes stay on this board); wall is the
// wall as the file now holds it. The exports the settings name are rewritten
// from it; one that cannot be written is logged, and the visit goes on.
void wallChanged(host::HostContext& context, const Visit& visit) {
  if (visit.exports.empty()) return;
  exports::WallView view =
      exports::wallViewOf(visit.wall, visit.templates.templateTable, visit.templates.templateCount);
  for (const auto& fault : exports::refreshExports(view, visit.exports)) {
    hostLog(context, 0, "Export failed: %s", fault.c_str());
  }
}

// The lines the board's network brought, merged into the wall file: the
// visit's wall becomes the file's, and the exports follow it. True when the
// wall changed. A caller who hung up meanwhile ends the visit here.
bool receiveFromNetwork(host::HostContext& context, Visit& visit) {
  bool changed = visit.network.receive();
  if (changed) {
    board::WallStatus now = visit.wallFile->load(visit.wall);
    if (!now.ok) hostLog(context, 0, "%s", now.detail.c_str());
    wallChanged(context, visit);
  }
  if (visit.network.linked() && hostCallerGone(context)) throw host::HostCallerGone{};
  return changed;
}

void runVisit(host::HostContext& context, int argc, char** argv, const VisitSettings& settings) {
  Visit visit(context);

  if ((context.user.flags & host::kUserFlagAnsi) == 0) {
    hostPrintf(context, "Sorry, Murivex is available in ANSI only.\t");
    hostExit(context);
  }
  context.user.flags |= host::kUserFlagInModule;

  visit.options = readArguments(argc, argv);
  visit.caller = callerName(context.user);

  const char* modulePath = argc > 0 ? argv[0] : "";
  if (std::strlen(modulePath) > kModulePathLimit) {
    endAtStart(context,
               describe("The module's path", modulePath, ENAMETOOLONG) + " (" +
                   std::to_string(std::strlen(modulePath)) + " characters, at most " +
                   std::to_string(kModulePathLimit) + ")",
               "The module's path is longer than 75 characters: move Murivex to a shorter one");
  }
  std::string templateFileName = board::moduleFilesOf(modulePath).templates;

  board::OpenedWall opened = board::WallFile::open(modulePath);
  if (!opened.wallFile) endAtStart(context, opened.status.detail, opened.status.message);
  visit.wallFile = std::move(opened.wallFile);
  visit.wallFile->lockWaitMilliseconds = settings.lockWaitMilliseconds;
  board::WallFile& wallFile = *visit.wallFile;

  std::string couldNotLocate = "Could not locate data file '" + templateFileName + "'";
  board::TemplateFileRead templates = board::readTemplateFile(templateFileName);
  switch (templates.status) {
    case board::TemplateFileStatus::kRead:
      break;
    case board::TemplateFileStatus::kCannotOpen:
      endAtStart(context,
                 describe("Could not open the template file", templateFileName, templates.error),
                 couldNotLocate);
    case board::TemplateFileStatus::kNotRegular:
      endAtStart(context, "The template file '" + templateFileName + "' is not a regular file",
                 couldNotLocate);
    case board::TemplateFileStatus::kReadError:
      endAtStart(context,
                 describe("Could not read the template file", templateFileName, templates.error),
                 templates.recordFault);
  }
  visit.templates = templates.templates;
  readWallSettings(context, modulePath, visit);
  board::WallStatus loaded = wallFile.loadWall(visit.wall);
  if (!loaded.ok) endAtStart(context, loaded.detail, loaded.message);
  // A starter that could not be written is shown all the same; the log says why.
  if (!loaded.detail.empty()) hostLog(context, 0, "%s", loaded.detail.c_str());
  if (loaded.changed) wallChanged(context, visit);

  // Every caller may delete: the sysop should know, whatever the log options.
  if (visit.options.deleteLevel == 0) {
    hostLog(context, 0, "Warning: the delete level is 0, so every caller may delete lines");
  }
  if (!visit.options.noLog) hostLog(context, 0, "%s entered Murivex", visit.caller.c_str());
  // An activity file that cannot be written (a link planted under its name
  // included) is logged; the visit goes on.
  if (!visit.options.noActivity && visit.activity.writeActivity(kActivityText) != 0) {
    hostLog(context, 0, "%s", visit.activity.why().c_str());
  }

  // The wall's presentation clears the screen itself: its one clear is the arrival's.
  showWall(context, visit.templates, visit.wall);

  // Only Enter and Q end the loop, or the caller's going away.
  bool callerGone = false;
  try {
    // What the board's network brought since the last visit or poll, taken
    // in once the caller has the wall to read: the wall is drawn again when
    // it brought lines.
    visit.network.start(modulePath, visit.moderation.rules);
    if (visit.network.linked()) {
      if (hostCallerGone(context)) throw host::HostCallerGone{};
      if (receiveFromNetwork(context, visit)) showWall(context, visit.templates, visit.wall);
    }
    for (;;) {
      int key = static_cast<signed char>(hostWaitKey(context, "ADRQ\r"));
      if (key == '\r' || key == 'Q') break;
      if (key == 'A') {
        // The line is posted in the step that saves it (see SaveSteps); the
        // post is finished however the add ends, a hang-up included.
        struct FinishPost {
          NetworkFeed& network;
          ~FinishPost() { network.finishPost(); }
        };
        bool added = false;
        {
          FinishPost finish{visit.network};
          added = addEntry(context, wallFile, visit.wall, visit.templates, visit.caller,
                           visit.moderation,
                           {[&] { visit.network.beginPost(); },
                            [&](const board::WallEntry& saved) { visit.network.post(saved); }});
        }
        if (added) wallChanged(context, visit);
      } else if (key == 'D') {
        if (deleteEntry(context, wallFile, visit.wall, visit.templates, visit.caller,
                        visit.options.deleteLevel)) {
          wallChanged(context, visit);
        }
      } else if (key == 'R') {
        // The wall as the file holds it now, other nodes' and boards' lines included.
        receiveFromNetwork(context, visit);
        board::WallStatus now = wallFile.load(visit.wall);
        if (!now.ok) hostLog(context, 0, "%s", now.detail.c_str());
        showWall(context, visit.templates, visit.wall);
      }
    }
  } catch (const host::HostCallerGone&) {
    callerGone = true;
  }

  if (!visit.options.noLog) hostLog(context, 0, "%s left Murivex", visit.caller.c_str());
  if (!visit.options.noActivity) visit.activity.removeActivity();
  if (!callerGone) showClosingScreen(context);
}

}  // namespace

void moduleMain(host::HostContext& context, int argc, char** argv) {
  runVisit(context, argc, argv, VisitSettings{});
}

void moduleMainWith(host::HostContext& context, int argc, char** argv,
                    const VisitSettings& settings) {
  runVisit(context, argc, argv, settings);
}

}  // namespace wall
