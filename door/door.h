// The door kit: what a door program includes.
//
// A door program is a module written against the host interface (included
// here) and a main of a few lines that hands the kit the door's identity and
// the module's entry point:
//
//   int main(int argc, char** argv) {
//     DoorIdentity door;
//     door.name = "Sample";
//     door.version = "1.0";
//     door.logStem = "sample";
//     return runDoor(argc, argv, door, sampleMain);
//   }
//
// The kit finds the caller (a drop file, or the sysop at this terminal with
// --local), speaks to them on standard I/O or a telnet socket, keeps the
// clocks of the visit (idle and time limits), encodes the screen and keeps
// the node's log. It knows no product: every word of the door's own comes
// from the identity.
#pragma once

#include <string>

#include "host/host.h"

namespace door {

// Who the door is, in the words the kit shows and writes for it.
struct DoorIdentity {
  // The door's name as callers and sysops read it: the title of each visit in
  // the log, and "<name> cannot start: ..." to a caller whose visit cannot start.
  std::string name;
  // What --version prints after the name.
  std::string version;
  // The node's log is <logStem><node>.log in the system directory, a local
  // session's <logStem>.log (unless --log or --logdir say otherwise).
  std::string logStem;
  // The module's arguments for --help: what follows the host settings on the
  // command line, and lines that explain them (each ending in "\n").
  std::string moduleUsage;
  std::string moduleHelp;
  // The notices on the caller's bottom row; "{time}" stands for a limit as
  // the caller reads it ("5 minutes", "1 second").
  std::string idleWarning = "Still there? The door closes in {time} unless you press a key.";
  std::string idleOut = "No key for {time}: the door is closed. Goodbye!";
  std::string timeUp = "Your time is up: the door is closed. Goodbye!";
};

// The process's exit status.
inline constexpr int kExitVisit = 0;        // a visit, however it ended; --help, --version
inline constexpr int kExitNoCaller = 1;     // the drop file missing, unreadable or wrong
inline constexpr int kExitBadSetting = 2;   // a host setting the kit does not know
inline constexpr int kExitCannotStart = 3;  // the module ended through hostExit at start-up

// Runs one visit: reads the host settings from the front of argv, finds the
// caller, hands moduleMain the visit's context on the terminal host with the
// module's own arguments (argv[0], then what the host settings left), gives
// the terminal back. Returns the process's exit status (above), for the door
// program's main to return. A module ends through hostExit only when it
// cannot start, having logged why with hostLog: the kit then tells the sysop
// on standard error too, and the status is kExitCannotStart; for a caller
// without ANSI it is the caller turned away, with kExitVisit.
int runDoor(int argc, char** argv, const DoorIdentity& identity, host::ModuleMain moduleMain);

}  // namespace door
