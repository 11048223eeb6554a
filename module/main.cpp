// wallmodule: the wall as a door, on the door kit.
#include "door/door.h"
#include "module/main_flow.h"

int main(int argc, char** argv) {
  door::DoorIdentity wall;
  wall.name = "Murivex";
  wall.version = MURIVEX_VERSION;
  wall.logStem = "murivex";
  wall.moduleUsage = "[DELETE_LEVEL [OPTIONS...]]";
  // Restates readArguments and kDefaultDeleteLevel in main_flow.cpp, so a change there must be
  // made here too. The 65535 comes from casting -1 to uint16_t; a level of 0 makes the visit log a
  // warning.
  wall.moduleHelp =
      "  DELETE_LEVEL  the lowest access level that may delete lines (default 32000;\n"
      "                not a number gives 0, -1 gives 65535)\n"
      "  OPTIONS       an argument whose third character is L switches the log lines\n"
      "                off, U the activity file (/NL, /NU)\n";
  wall.idleWarning = "Still there? The wall closes in {time} unless you press a key.";
  wall.idleOut = "No key for {time}: the wall is closed. Goodbye!";
  wall.timeUp = "Your time is up: the wall is closed. Goodbye!";
  return door::runDoor(argc, argv, wall, wall::moduleMain);
}
