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
#include <csignal>
#include <cstdlib>

#include "door/door.h"

namespace {

void drawScreen(int argc, char** argv) {
  hostSetColor(0x1F);
  hostPutString("\f");
  hostPrintf("argc=%d", argc);  // still in 0x1F after the clear
  for (int i = 0; i < argc && i < 6; ++i) {
    hostGotoXY(1, static_cast<int16_t>(14 + i));
    hostPrintf("arg%d=[%s]", i, argv[i]);
  }
  hostSetColor(0x07);
  hostGotoXY(1, 2);
  hostPrintf("%s|%u|%u|%d|%s|%d", currentUser->name, currentUser->level, currentUser->flags,
             nodeNumber, systemPath, hostGateValue);

  hostGotoXY(1, 3);
  hostPrintf(
      "\x01"
      "B"
      "\x03"
      "Y"
      "\x07"
      "W");
  hostSetColor(0x1C);
  hostPrintf("R");
  hostSetColor(0x8E);
  hostPutChar('K');
  hostSetColor(0x4F);
  hostClearEol();

  hostSetColor(0x07);
  hostGotoXY(1, 4);
  hostPrintf("%s", "\x1b[2J\x1b[6n");
  hostPutChar('\x1b');
  hostPutString("[H");

  hostGotoXY(75, 5);
  hostPrintf("ABCDEFGHIJ");
  hostGotoXY(1, 7);
  hostPrintf("\xC4\xC4\xB3");
  hostGotoXY(78, 25);
  hostPrintf("xyz");

  hostLog(0, "visit of %s\x1b", currentUser->name);
  hostGotoXY(1, 10);
  hostPrintf("Key?");
  hostGotoXY(1, 11);
  hostPrintf("keys:");
}

void serveKeys() {
  int shown = 0;
  for (;;) {
    char key = hostWaitKey("ADRQ\rIKSFZG");
    switch (key) {
      case 'A':
      case 'D':
      case 'R':
        hostGotoXY(static_cast<int16_t>(6 + shown++), 11);
        hostPutChar(key);
        break;
      case 'I': {
        char line[21];
        hostGotoXY(1, 12);
        hostSetColor(0x0A);
        hostPrintf("Line: ");
        hostInput(line, 20, kInputText);
        hostGotoXY(1, 13);
        hostPrintf("line=[%s]", line);
        break;
      }
      case 'G':
        hostGotoXY(1, 8);
        hostPrintf("gone=%d", hostCallerGone() ? 1 : 0);
        break;
      case 'K':
        std::raise(SIGTERM);
        break;
      case 'F':
        std::raise(SIGINT);
        break;
      default:
        hostGotoXY(1, 9);
        hostPrintf("bye");
        if (key == 'Z') {
          hostLog(0, "cannot go on: Z pressed");
          hostExit();
        }
        if (key == 'S') std::exit(5);
        return;
    }
  }
}

void fakeModule(int argc, char** argv) {
  drawScreen(argc, argv);
  try {
    serveKeys();
  } catch (const HostCallerGone&) {
    hostLog(0, "module saw the caller go");
  }
}

}  // namespace

int main(int argc, char** argv) {
  DoorIdentity door;
  door.name = "Testdoor";
  door.version = "0.9";
  door.logStem = "testdoor";
  door.timeUp = "Out of minutes: the test door shuts. Bye!";
  return runDoor(argc, argv, door, fakeModule);
}
