#include "ftn/net_settings.h"

#include <set>

#include "files/file_io.h"
#include "wall/settings_file.h"

namespace {

// Printable ASCII without blanks: an area tag, a password.
bool isToken(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c <= ' ' || c > '~') return false;
  }
  return true;
}

bool isPrintable(const std::string& text) {
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || byte == 0xFF) return false;
  }
  return true;
}

}  // namespace

std::string netSettingsPath(const std::string& modulePath) {
  return modulePath + ".NET";
}

NetSettingsRead readNetSettings(const std::string& modulePath) {
  NetSettingsRead result;
  std::string path = netSettingsPath(modulePath);
  SettingsRead read = readSettingsFile(path);
  result.present = read.present;
  if (!read.present) return result;
  if (!read.error.empty()) {
    result.error = read.error;
    return result;
  }
  NetSettings& s = result.settings;
  s.state = modulePath + ".SQLITE";
  s.log = files::directoryOf(modulePath) + "/murivex.log";
  std::set<std::string> given;
  bool haveZone = false;
  for (const Setting& setting : read.settings) {
    auto fail = [&](const std::string& why) {
      result.error = "'" + path + "' line " + std::to_string(setting.line) + ": " + why;
    };
    if (!given.insert(setting.key).second) {
      fail("'" + setting.key + "' given twice");
      return result;
    }
    const std::string& key = setting.key;
    const std::string& value = setting.value;
    if (key == "address" || key == "board") {
      auto address = parseFtnAddress(value);
      if (!address) {
        fail("'" + value + "' is no address (zone:net/node.point)");
        return result;
      }
      (key == "address" ? s.address : s.board) = *address;
    } else if (key == "password") {
      if (value.size() > 8 || !isToken(value)) {
        fail("the password is 1 to 8 characters without blanks");
        return result;
      }
      s.password = value;
    } else if (key == "inbound" || key == "outbound" || key == "state" || key == "log") {
      if (value.empty() || value[0] != '/') {
        fail("'" + key + "' must be an absolute path");
        return result;
      }
      (key == "inbound"    ? s.inbound
       : key == "outbound" ? s.outbound
       : key == "state"    ? s.state
                           : s.log) = value;
    } else if (key == "area") {
      if (!isToken(value) || value.size() > 60) {
        fail("the area is one word of at most 60 characters");
        return result;
      }
      s.area = value;
    } else if (key == "origin") {
      if (!isPrintable(value)) {
        fail("the origin holds control characters");
        return result;
      }
      s.origin = value;
    } else if (key == "mainzone") {
      auto probe = parseFtnAddress(value + ":1/0");
      if (!probe) {
        fail("'" + value + "' is no zone");
        return result;
      }
      s.mainZone = probe->zone;
      haveZone = true;
    } else if (key == "keep") {
      int days = 0;
      for (char c : value) {
        if (c < '0' || c > '9' || days > 36500) {
          days = -1;
          break;
        }
        days = days * 10 + (c - '0');
      }
      if (days < 1 || days > 36500) {
        fail("'keep' is a number of days from 1 to 36500");
        return result;
      }
      s.keepDays = days;
    } else {
      fail("unknown key '" + key + "'");
      return result;
    }
  }
  for (const char* key : {"address", "board", "password", "inbound", "outbound"}) {
    if (given.count(key) == 0) {
      result.error = "'" + path + "': no '" + key + "' given";
      return result;
    }
  }
  if (s.address.point == 0 || s.address.board() != s.board || s.board.point != 0) {
    result.error = "'" + path + "': the address must be a point of the board (" +
                   formatFtnAddress(s.board) + ".N)";
    return result;
  }
  if (!haveZone) s.mainZone = s.board.zone;
  return result;
}
