/*
 * Turns address text into numbers and back. The two take helpers each consume from the front of a
 * shared view, so the parser is one left-to-right pass that stops at the first part that does not
 * fit.
 */
#include "ftn/address.h"

#include <cstdio>

#include "term/decimal.h"

namespace ftn {

namespace {

// One decimal number at the front of text, consumed; at most 65535, no
// leading zero except "0" itself.
std::optional<uint16_t> takeNumber(std::string_view& text) {
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  // "0" is one digit and passes; "021" has three and starts with 0, so it is refused.
  if (digits > 1 && text[0] == '0') return std::nullopt;
  auto value = term::readDigits(text.substr(0, digits), 65536);
  if (!value || *value > 65535) return std::nullopt;
  text.remove_prefix(digits);
  return static_cast<uint16_t>(*value);
}

bool takeChar(std::string_view& text, char c) {
  if (text.empty() || text[0] != c) return false;
  text.remove_prefix(1);
  return true;
}

}  // namespace

std::optional<FtnAddress> parseFtnAddress(std::string_view text) {
  FtnAddress address;
  auto zone = takeNumber(text);
  if (!zone || *zone == 0 || !takeChar(text, ':')) return std::nullopt;
  auto net = takeNumber(text);
  if (!net || *net == 0 || !takeChar(text, '/')) return std::nullopt;
  auto node = takeNumber(text);
  if (!node) return std::nullopt;
  address.zone = *zone;
  address.net = *net;
  address.node = *node;
  if (takeChar(text, '.')) {
    auto point = takeNumber(text);
    if (!point) return std::nullopt;
    address.point = *point;
  }
  // Leftover text is refused: "21:1/101x" parses up to 101, then "x" remains.
  if (!text.empty()) return std::nullopt;
  return address;
}

std::string formatFtnAddress(const FtnAddress& address) {
  // The longest result, "65535:65535/65535.65535", needs 24 bytes with its terminator.
  char text[32];
  if (address.point != 0) {
    std::snprintf(text, sizeof text, "%u:%u/%u.%u", address.zone, address.net, address.node,
                  address.point);
  } else {
    std::snprintf(text, sizeof text, "%u:%u/%u", address.zone, address.net, address.node);
  }
  return text;
}

}  // namespace ftn
