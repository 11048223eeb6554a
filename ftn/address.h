// FidoNet addresses (zone:net/node.point), read strictly: a sysop's typo in
// the settings or a forged address in a packet must not pass as another board.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ftn {

struct FtnAddress {
  uint16_t zone = 0;
  uint16_t net = 0;
  uint16_t node = 0;
  uint16_t point = 0;

  // The board a point belongs to (the same address for a board).
  FtnAddress board() const { return FtnAddress{zone, net, node, 0}; }
  bool operator==(const FtnAddress&) const = default;
};

// "21:1/101" or "21:1/101.1": decimal numbers without sign, blanks or leading
// zeros, zone and net 1-65535, node and point 0-65535; a trailing ".0" is
// accepted as a board. Nothing else (no domain, no missing parts).
std::optional<FtnAddress> parseFtnAddress(std::string_view text);

// "21:1/101" for a board, "21:1/101.1" for a point.
std::string formatFtnAddress(const FtnAddress& address);

}  // namespace ftn
