// The visit's driver: start-up in a fixed order, the one-key command loop, and
// leaving. Each step's own work lives in the file named after it.
#include "wall/main_flow.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "wall/activity.h"
#include "wall/closing.h"
#include "wall/color_templates.h"
#include "wall/decimal.h"
#include "wall/host/host.h"
#include "wall/screens.h"
#include "wall/wall_commands.h"
#include "wall/wall_entry.h"
#include "wall/wall_file.h"

namespace {

constexpr uint16_t kDefaultDeleteLevel = 32000;
// The data file names take argv[0] and a four-character extension in 80 bytes.
constexpr std::size_t kModulePathLimit = 75;

struct Options {
  uint16_t deleteLevel = kDefaultDeleteLevel;
  bool noLog = false;
  bool noActivity = false;
};

Options readArguments(int argc, char** argv) {
  Options options;
  if (argc > 1) options.deleteLevel = static_cast<uint16_t>(readDecimal(argv[1]));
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
std::string callerName() {
  return std::string(currentUser->name, strnlen(currentUser->name, sizeof currentUser->name));
}

// Everything one visit holds, from the gate to the farewell. A visit starts
// from a fresh one, so a host that runs several visits in one process (the
// tests do) gives each the same start.
struct Visit {
  Options options;
  TemplateSet templates;
  Wall wall;
  std::optional<WallFile> wallFile;
  ActivityFile activity;
  std::string caller;
};

// The template file, opened without waiting on a FIFO and read only when it
// is a regular file. Null with errno set when it cannot be used.
std::FILE* openTemplates(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return nullptr;
  }
  std::FILE* file = ::fdopen(fd, "rb");
  if (file == nullptr) ::close(fd);
  return file;
}

// The one place that hears of every change the visit saved to the wall file:
// the starter entry written, a line added, a line deleted. Whatever must
// follow the wall (an export, a network feed) hooks in here; wall is the
// wall as the file now holds it. Nothing follows it yet.
void wallChanged(const Visit& visit) {
  (void)visit;
}

void runVisit(int argc, char** argv, const VisitSettings& settings) {
  Visit visit;

  if ((currentUser->flags & kUserFlagAnsi) == 0) {
    hostPrintf("Sorry, Murivex is available in ANSI only.\t");
    hostExit();
  }
  currentUser->flags |= kUserFlagInModule;

  visit.options = readArguments(argc, argv);
  visit.caller = callerName();

  const char* modulePath = argc > 0 ? argv[0] : "";
  if (std::strlen(modulePath) > kModulePathLimit) {
    hostPrintf("The module's path is longer than %d characters: move Murivex to a shorter one",
               static_cast<int>(kModulePathLimit));
    hostExit();
  }
  char templateFileName[80];
  std::snprintf(templateFileName, sizeof templateFileName, "%s.DEF", modulePath);

  OpenedWall opened = WallFile::open(modulePath);
  if (!opened.wallFile) {
    hostPrintf("%s", opened.status.message.c_str());
    hostExit();
  }
  visit.wallFile = std::move(opened.wallFile);
  visit.wallFile->lockWaitMilliseconds = settings.lockWaitMilliseconds;
  WallFile& wallFile = *visit.wallFile;

  std::FILE* templateFile = openTemplates(templateFileName);
  if (templateFile == nullptr) {
    hostPrintf("Could not locate data file '%s'", templateFileName);
    hostExit();
  }
  std::string templateError = loadTemplates(templateFile, visit.templates);
  std::fclose(templateFile);
  if (!templateError.empty()) {
    hostPrintf("%s", templateError.c_str());
    hostExit();
  }
  WallStatus loaded = wallFile.loadWall(visit.wall);
  if (!loaded.ok) {
    hostPrintf("%s", loaded.message.c_str());
    hostExit();
  }
  if (loaded.changed) wallChanged(visit);

  if (!visit.options.noLog) hostLog(0, "%s entered Murivex", visit.caller.c_str());
  if (!visit.options.noActivity) visit.activity.writeActivity("Murivex v1.01");

  hostPutString("\f");
  showWall(visit.templates, visit.wall);

  // Only Enter and Q end the loop, or the caller's going away.
  bool callerGone = false;
  try {
    for (;;) {
      int key = static_cast<signed char>(hostWaitKey("ADRQ\r"));
      if (key == '\r' || key == 'Q') break;
      if (key == 'A') {
        if (addEntry(wallFile, visit.wall, visit.templates, visit.caller)) wallChanged(visit);
      } else if (key == 'D') {
        if (deleteEntry(wallFile, visit.wall, visit.templates, visit.caller,
                        visit.options.deleteLevel)) {
          wallChanged(visit);
        }
      } else if (key == 'R') {
        showWall(visit.templates, visit.wall);
      }
    }
  } catch (const HostCallerGone&) {
    callerGone = true;
  }

  if (!visit.options.noLog) hostLog(0, "%s left Murivex", visit.caller.c_str());
  if (!visit.options.noActivity) visit.activity.removeActivity();
  if (!callerGone) showClosingScreen();
}

}  // namespace

void moduleMain(int argc, char** argv) {
  runVisit(argc, argv, VisitSettings{});
}

void moduleMainWith(int argc, char** argv, const VisitSettings& settings) {
  runVisit(argc, argv, settings);
}
