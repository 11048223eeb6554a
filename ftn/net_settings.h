// The wall's network settings: the file beside the module named after it
// with ".NET" (WALL.NET beside WALL). Without that file the wall is local.
//
//   address  = 21:1/101.1        the wall's own address, a point of its board
//   board    = 21:1/101          the board it is a point of
//   password = doorB1            the packet password (8 characters at most)
//   inbound  = /bbs/ftn/in       the tosser's inbound, where the wall's packets go
//   outbound = /bbs/ftn/out      the board's Binkley-style outbound root
//   packets  = /bbs/ftn/pkt      the tosser's packet directory: the flow file's
//                                packets are taken from there and from the
//                                point's own outbound directory only
//   area     = MURIVEX.WALL      the echo (this is the default)
//   origin   = The Board         the board's name for the Origin line
//   state    = /bbs/.../WALL.SQLITE   the network database (default: module + ".SQLITE")
//   mainzone = 21                the zone the outbound root serves (default: the board's)
//   log      = /bbs/.../murivex.log   where the network command logs (default:
//                                murivex.log in the module's directory)
//   keep     = 90                days the history and the seen MSGIDs are kept
//                                (1 to 36500; longer than any tosser's dupe window)
//   reoffer  = 1h 1d             when the wall offers its own line again, after
//                                the first offer (s, m, h, d; rising, at most 8,
//                                all within keep); none for never
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/settings_file.h"
#include "ftn/address.h"

namespace ftn {

struct NetSettings {
  FtnAddress address;
  FtnAddress board;
  std::string password;
  std::string inbound;
  std::string outbound;
  std::string packets;  // empty: packets only from the point's outbound directory
  std::string area = "MURIVEX.WALL";
  std::string origin;
  std::string state;
  uint16_t mainZone = 0;
  std::string log;
  int keepDays = 90;
  // Seconds after a line's first offer at which it is offered again.
  std::vector<int64_t> reofferAfter = {3600, 86400};
};

struct NetSettingsRead {
  bool present = false;  // false: no settings file, the wall is local
  NetSettings settings;
  std::string error;  // one line naming the first thing wrong; empty when usable
  // Everything that is wrong, by line (0: the file as a whole).
  std::vector<board::SettingFault> faults;
};

// The settings file's name for a module path.
std::string netSettingsPath(const std::string& modulePath);

// Reads and checks modulePath + ".NET", by the rules of every settings file
// (wall/settings_file.h: comments after a value, quoted values, keys in any
// case). A line that breaks them, unknown keys (named with the nearest known
// one), a key given twice, a
// missing required key (address, board, password, inbound, outbound), an
// address that is not a point of the board or a password longer than 8
// characters make it unusable, with the reason.
NetSettingsRead readNetSettings(const std::string& modulePath);

}  // namespace ftn
