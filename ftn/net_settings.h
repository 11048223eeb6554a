// The wall's network settings: the file beside the module named after it
// with ".NET" (WALL.NET beside WALL). Without that file the wall is local.
//
//   address  = 21:1/101.1        the wall's own address, a point of its board
//   board    = 21:1/101          the board it is a point of
//   password = doorB1            the packet password (8 characters at most)
//   inbound  = /bbs/ftn/in       the tosser's inbound, where the wall's packets go
//   outbound = /bbs/ftn/out      the board's Binkley-style outbound root
//   area     = MURIVEX.WALL      the echo (this is the default)
//   origin   = The Board         the board's name for the Origin line
//   state    = /bbs/.../WALL.SQLITE   the network database (default: module + ".SQLITE")
//   mainzone = 21                the zone the outbound root serves (default: the board's)
//   log      = /bbs/.../murivex.log   where the network command logs (default:
//                                murivex.log in the module's directory)
//   keep     = 90                days the history and the seen MSGIDs are kept
//                                (1 to 36500; longer than any tosser's dupe window)
#pragma once

#include <string>

#include "ftn/address.h"

struct NetSettings {
  FtnAddress address;
  FtnAddress board;
  std::string password;
  std::string inbound;
  std::string outbound;
  std::string area = "MURIVEX.WALL";
  std::string origin;
  std::string state;
  uint16_t mainZone = 0;
  std::string log;
  int keepDays = 90;
};

struct NetSettingsRead {
  bool present = false;  // false: no settings file, the wall is local
  NetSettings settings;
  std::string error;  // one line naming what is wrong; empty when usable
};

// The settings file's name for a module path.
std::string netSettingsPath(const std::string& modulePath);

// Reads and checks modulePath + ".NET". Unknown keys, a key given twice, a
// missing required key (address, board, password, inbound, outbound), an
// address that is not a point of the board or a password longer than 8
// characters make it unusable, with the reason.
NetSettingsRead readNetSettings(const std::string& modulePath);
