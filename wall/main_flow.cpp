// The visit's driver: start-up in a fixed order, the one-key command loop, and
// leaving. Each step's own work lives in the file named after it.
#include "wall/main_flow.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "wall/activity.h"
#include "wall/closing.h"
#include "wall/color_templates.h"
#include "wall/host/host.h"
#include "wall/screens.h"
#include "wall/wall_entry.h"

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

// The module's data live for the whole run; a host may run several visits in
// one process (the tests do), so every one starts from the same state.
void resetModuleState() {
  wallFileName[0] = '\0';
  activityPath[0] = '\0';
  templateCount = 0;
  flashPause = 0;
  sweepPause = 0;
}

}  // namespace

void moduleMain(int argc, char** argv) {
  resetModuleState();

  if ((currentUser->flags & kUserFlagAnsi) == 0) {
    hostPrintf("Sorry, Murivex is available in ANSI only.\t");
    hostExit();
  }
  currentUser->flags |= kUserFlagInModule;

  Options options = readArguments(argc, argv);

  const char* modulePath = argc > 0 ? argv[0] : "";
  if (std::strlen(modulePath) > kModulePathLimit) {
    hostPrintf("The module's path is longer than %d characters: move Murivex to a shorter one",
               static_cast<int>(kModulePathLimit));
    hostExit();
  }
  std::snprintf(wallFileName, sizeof wallFileName, "%s.DAT", modulePath);
  char templateFileName[80];
  std::snprintf(templateFileName, sizeof templateFileName, "%s.DEF", modulePath);

  std::FILE* wallFile = std::fopen(wallFileName, "a+b");
  if (wallFile == nullptr) {
    hostPrintf("Could not locate data file '%s'", wallFileName);
    hostExit();
  }
  std::FILE* templateFile = std::fopen(templateFileName, "rb");
  if (templateFile == nullptr) {
    std::fclose(wallFile);
    hostPrintf("Could not locate data file '%s'", templateFileName);
    hostExit();
  }
  loadTemplates(templateFile);
  WallEntry wallEntries[kMaxWallEntries] = {};
  int16_t wallCount = loadWall(wallFile, wallEntries);

  if (!options.noLog) hostLog(0, "%s entered Murivex", callerName().c_str());
  if (!options.noActivity) writeActivity("Murivex v1.01");

  hostPutString("\f");
  showWall(wallEntries, wallCount);

  // Only Enter and Q end the loop, or the caller's going away.
  bool callerGone = false;
  try {
    for (;;) {
      int key = static_cast<signed char>(hostWaitKey("ADRQ\r"));
      if (key == '\r' || key == 'Q') break;
      if (key == 'A') {
        addEntry(wallEntries, wallCount);
      } else if (key == 'D') {
        deleteEntry(wallEntries, wallCount, options.deleteLevel);
      } else if (key == 'R') {
        showWall(wallEntries, wallCount);
      }
    }
  } catch (const HostCallerGone&) {
    callerGone = true;
  }

  if (!options.noLog) hostLog(0, "%s left Murivex", callerName().c_str());
  if (!options.noActivity) removeActivity();
  if (!callerGone) showClosingScreen();
}
