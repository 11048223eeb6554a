// The linked wall the network tests run: a point of its board in a scratch
// directory, with the tosser's inbound and packet directory made there and
// the outbound root named, the state beside the module.
#pragma once

#include <filesystem>
#include <string>

#include "ftn/address.h"
#include "ftn/net_settings.h"

namespace ftn {

inline const FtnAddress kTestPoint{21, 1, 101, 1};
inline const FtnAddress kTestBoard{21, 1, 101, 0};

inline NetSettings testPointSettings(const std::filesystem::path& dir, const std::string& module,
                                     const std::string& origin) {
  std::filesystem::create_directories(dir / "in");
  std::filesystem::create_directories(dir / "pkt");
  NetSettings settings;
  settings.address = kTestPoint;
  settings.board = kTestBoard;
  settings.password = "doorB1";
  settings.inbound = (dir / "in").string();
  settings.outbound = (dir / "out").string();
  settings.packets = (dir / "pkt").string();
  settings.origin = origin;
  settings.state = module + ".SQLITE";
  settings.mainZone = 21;
  return settings;
}

}  // namespace ftn
