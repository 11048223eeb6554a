// A test door on the kit, for the kit's end-to-end tests: a door of its own
// name, whose module draws one screen of every kind of output a door uses,
// then serves keys.
//
//   A D R  - appended to the "keys:" row
//   I      - reads a line with hostInput and shows it
//   G      - shows on row 8 whether hostCallerGone says the caller is gone
//   Q, Enter - return from main;  Z - hostExit (logs why first);  S - std::exit(5)
//   K      - raises SIGTERM (the caller is gone: the next wait throws)
//   F      - dies of SIGINT
// When the caller is gone it logs "module saw the caller go" and returns.
// With TEST_DOOR_RETURNED naming a file, the module's end ("module unwound")
// and runDoor's return to main ("runDoor returned <status>") are noted there:
// every end of a visit but a signal's and std::exit's comes back to the door
// program's main.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "door/door.h"

namespace {

void drawScreen(host::HostContext& context, int argc, char** argv) {
  hostSetColor(context, 0x1F);
  hostPutString(context, "\f");
  hostPrintf(context, "argc=%d", argc);  // still in 0x1F after the clear
  for (int i = 0; i < argc && i < 6; ++i) {
    hostGotoXY(context, 1, static_cast<int16_t>(14 + i));
    hostPrintf(context, "arg%d=[%s]", i, argv[i]);
  }
  hostSetColor(context, 0x07);
  hostGotoXY(context, 1, 2);
  hostPrintf(context, "%s|%u|%u|%d|%s|%d", context.user.name, context.user.level,
             context.user.flags, context.node, context.systemPath.c_str(), context.lineSpeed);

  hostGotoXY(context, 1, 3);
  hostPrintf(context,
             "\x01"
             "B"
             "\x03"
             "Y"
             "\x07"
             "W");
  hostSetColor(context, 0x1C);
  hostPrintf(context, "R");
  hostSetColor(context, 0x8E);
  hostPutChar(context, 'K');
  hostSetColor(context, 0x4F);
  hostClearEol(context);

  hostSetColor(context, 0x07);
  hostGotoXY(context, 1, 4);
  hostPrintf(context, "%s", "\x1b[2J\x1b[6n");
  hostPutChar(context, '\x1b');
  hostPutString(context, "[H");

  hostGotoXY(context, 75, 5);
  hostPrintf(context, "ABCDEFGHIJ");
  hostGotoXY(context, 1, 7);
  hostPrintf(context, "\xC4\xC4\xB3");
  hostGotoXY(context, 78, 25);
  hostPrintf(context, "xyz");

  hostLog(context, 0, "visit of %s\x1b", context.user.name);
  hostGotoXY(context, 1, 10);
  hostPrintf(context, "Key?");
  hostGotoXY(context, 1, 11);
  hostPrintf(context, "keys:");
}

void serveKeys(host::HostContext& context) {
  int shown = 0;
  for (;;) {
    char key = hostWaitKey(context, "ADRQ\rIKSFZG");
    switch (key) {
      case 'A':
      case 'D':
      case 'R':
        hostGotoXY(context, static_cast<int16_t>(6 + shown++), 11);
        hostPutChar(context, key);
        break;
      case 'I': {
        char line[21];
        hostGotoXY(context, 1, 12);
        hostSetColor(context, 0x0A);
        hostPrintf(context, "Line: ");
        hostInput(context, line, 20, host::kInputText);
        hostGotoXY(context, 1, 13);
        hostPrintf(context, "line=[%s]", line);
        break;
      }
      case 'G':
        hostGotoXY(context, 1, 8);
        hostPrintf(context, "gone=%d", hostCallerGone(context) ? 1 : 0);
        break;
      case 'K':
        std::raise(SIGTERM);
        break;
      case 'F':
        std::raise(SIGINT);
        break;
      default:
        hostGotoXY(context, 1, 9);
        hostPrintf(context, "bye");
        if (key == 'Z') {
          hostLog(context, 0, "cannot go on: Z pressed");
          hostExit(context);
        }
        if (key == 'S') std::exit(5);
        return;
    }
  }
}

void noteReturn(const char* what) {
  const char* path = std::getenv("TEST_DOOR_RETURNED");
  if (path == nullptr) return;
  if (std::FILE* file = std::fopen(path, "a")) {
    std::fputs(what, file);
    std::fclose(file);
  }
}

// Notes the module's end, however the module is left.
struct UnwindNote {
  ~UnwindNote() { noteReturn("module unwound\n"); }
};

void fakeModule(host::HostContext& context, int argc, char** argv) {
  UnwindNote note;
  drawScreen(context, argc, argv);
  try {
    serveKeys(context);
  } catch (const host::HostCallerGone&) {
    hostLog(context, 0, "module saw the caller go");
  }
}

}  // namespace

int main(int argc, char** argv) {
  door::DoorIdentity door;
  door.name = "Testdoor";
  door.version = "0.9";
  door.logStem = "testdoor";
  door.timeUp = "Out of minutes: the test door shuts. Bye!";
  int status = door::runDoor(argc, argv, door, fakeModule);
  noteReturn(("runDoor returned " + std::to_string(status) + "\n").c_str());
  return status;
}
