/*
 * Turns the settings file beside a wall module into checked network settings, or into a list of
 * what is wrong with it. The shared settings reader splits the file into keys and values; one pass
 * then checks each value by its key and gathers faults instead of stopping, and the checks that
 * span several keys follow it. A caller must look at present and error before using the settings,
 * since a refused file can leave them half filled.
 */
#include "ftn/net_settings.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <set>

#include "board/module_files.h"
#include "board/settings_file.h"
#include "files/file_io.h"

namespace ftn {

namespace {

// Printable ASCII without blanks: an area tag, a password.
bool isToken(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c <= ' ' || c > '~') return false;
  }
  return true;
}

// For a key that is misspelt, the one that was meant.
constexpr std::string_view kNetKeys[] = {"address", "board",  "password", "inbound",  "outbound",
                                         "area",    "origin", "state",    "mainzone", "log",
                                         "packets", "keep",   "reoffer"};

// "1h 1d": each a number and a unit (s, m, h, d), rising; "none" for none.
std::optional<std::vector<int64_t>> parseReoffers(const std::string& value, int keepDays) {
  std::vector<int64_t> after;
  // An empty list is a valid answer here, unlike nullopt: it replaces the default times, so
  // nothing is offered again.
  if (value == "none") return after;
  std::size_t at = 0;
  while (at < value.size()) {
    if (value[at] == ' ' || value[at] == ',') {
      ++at;
      continue;
    }
    int64_t number = 0;
    std::size_t digits = 0;
    // Nine digits at most keep the number below 10^9, so the largest product, with 86400, fits 64
    // bits. A tenth digit is then read as the unit and refused.
    while (at < value.size() && value[at] >= '0' && value[at] <= '9' && digits < 9) {
      number = number * 10 + (value[at++] - '0');
      ++digits;
    }
    if (digits == 0 || at >= value.size()) return std::nullopt;
    switch (value[at++]) {
      case 's':
        break;
      case 'm':
        number *= 60;
        break;
      case 'h':
        number *= 3600;
        break;
      case 'd':
        number *= 86400;
        break;
      default:
        return std::nullopt;
    }
    // The list must rise strictly and stay below keep: "60m 1h" fails because 3600 is not above
    // 3600, and with keep = 1 so does "1d", as 86400 is not below 86400. The size is tested before
    // the push, so a ninth time is refused.
    if (number < 1 || (!after.empty() && number <= after.back()) ||
        number >= int64_t{keepDays} * 86400 || after.size() == 8) {
      return std::nullopt;
    }
    after.push_back(number);
  }
  // Only blanks or commas: no times, but not the word "none" either.
  if (after.empty()) return std::nullopt;
  return after;
}

// Bytes from 0x80 to 0xFE pass, so the origin may hold national characters; an empty text passes
// too.
bool isPrintable(const std::string& text) {
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || byte == 0xFF) return false;
  }
  return true;
}

}  // namespace

std::string netSettingsPath(const std::string& modulePath) {
  return board::moduleFilesOf(modulePath).network;
}

NetSettingsRead readNetSettings(const std::string& modulePath) {
  NetSettingsRead result;
  std::string path = netSettingsPath(modulePath);
  board::SettingsRead read = board::readSettingsFile(path);
  result.present = read.present;
  if (!read.present) return result;
  if (!read.error.empty()) {
    result.error = read.error;
    return result;
  }
  // Every problem is named, each with its line; any one makes the file
  // unusable, and the first in the file's order is the error.
  auto fault = [&](int line, const std::string& why) { result.faults.push_back({line, why}); };
  auto finish = [&]() {
    std::stable_sort(result.faults.begin(), result.faults.end(),
                     [](const board::SettingFault& a, const board::SettingFault& b) {
                       return (a.line == 0 ? INT_MAX : a.line) < (b.line == 0 ? INT_MAX : b.line);
                     });
    if (!result.faults.empty()) {
      const board::SettingFault& first = result.faults.front();
      result.error = "'" + path + "'" +
                     (first.line > 0 ? " line " + std::to_string(first.line) : "") + ": " +
                     first.text;
    }
    return result;
  };
  for (const board::SettingFault& f : read.faults) fault(f.line, f.text);
  NetSettings& s = result.settings;
  board::ModuleFiles names = board::moduleFilesOf(modulePath);
  // Defaults, set before the loop so that the file's own keys replace them.
  s.state = names.networkState;
  s.log = names.toolLog;
  std::set<std::string> given;
  bool haveZone = false;
  std::string reoffer;
  int reofferLine = 0;
  for (const board::Setting& setting : read.settings) {
    auto fail = [&](const std::string& why) { fault(setting.line, why); };
    // The key counts as given before its value is checked, so a bad value is not also reported as
    // missing, and a second one is refused even when the first was bad.
    if (!given.insert(setting.key).second) {
      fail("'" + setting.key + "' given twice");
      continue;
    }
    const std::string& key = setting.key;
    const std::string& value = setting.value;
    if (key == "address" || key == "board") {
      auto address = parseFtnAddress(value);
      if (!address) {
        fail("'" + value + "' is no address (zone:net/node.point)");
        continue;
      }
      (key == "address" ? s.address : s.board) = *address;
    } else if (key == "password") {
      if (value.size() > 8 || !isToken(value)) {
        fail("the password is 1 to 8 characters without blanks");
        continue;
      }
      s.password = value;
    } else if (key == "inbound" || key == "outbound" || key == "state" || key == "log" ||
               key == "packets") {
      if (!files::isAbsolutePath(value)) {
        fail("'" + key + "' must be an absolute path");
        continue;
      }
      (key == "inbound"    ? s.inbound
       : key == "outbound" ? s.outbound
       : key == "state"    ? s.state
       : key == "packets"  ? s.packets
                           : s.log) = value;
    } else if (key == "area") {
      if (!isToken(value) || value.size() > 60) {
        fail("the area is one word of at most 60 characters");
        continue;
      }
      s.area = value;
    } else if (key == "origin") {
      if (!isPrintable(value)) {
        fail("the origin holds control characters");
        continue;
      }
      s.origin = value;
    } else if (key == "mainzone") {
      // Borrows the address parser's rules for a zone: "21" is read as "21:1/0", while "21:1/5"
      // becomes "21:1/5:1/0" and fails.
      auto probe = parseFtnAddress(value + ":1/0");
      if (!probe) {
        fail("'" + value + "' is no zone");
        continue;
      }
      s.mainZone = probe->zone;
      haveZone = true;
    } else if (key == "keep") {
      int days = 0;
      for (char c : value) {
        // Testing days before the multiplication keeps it at 365009 or less, so a long row of
        // digits cannot overflow. An empty value leaves 0, which the range check below refuses.
        if (c < '0' || c > '9' || days > 36500) {
          days = -1;
          break;
        }
        days = days * 10 + (c - '0');
      }
      if (days < 1 || days > 36500) {
        fail("'keep' is a number of days from 1 to 36500");
        continue;
      }
      s.keepDays = days;
    } else if (key == "reoffer") {
      reoffer = value;
      reofferLine = setting.line;
    } else {
      fail(board::unknownKeyText(key, kNetKeys));
    }
  }
  // Read once keep is known, wherever in the file it stands.
  if (reofferLine > 0) {
    // If keep itself was refused, keepDays still holds its default and the times are judged
    // against that.
    auto after = parseReoffers(reoffer, s.keepDays);
    if (after) {
      s.reofferAfter = *after;
    } else {
      fault(reofferLine,
            "'reoffer' is none, or up to 8 rising times within keep, each a number with s, m, h "
            "or d (1h 1d)");
    }
  }
  for (const char* key : {"address", "board", "password", "inbound", "outbound"}) {
    if (given.count(key) == 0) fault(0, std::string("no '") + key + "' given");
  }
  // The comparison below needs both addresses parsed; after a fault one may still be all zeros and
  // would add a misleading second fault.
  if (!result.faults.empty()) return finish();
  // With 21:1/101.1 as address, board() gives 21:1/101, which must equal the board given.
  if (s.address.point == 0 || s.address.board() != s.board || s.board.point != 0) {
    fault(0, "the address must be a point of the board (" + formatFtnAddress(s.board) + ".N)");
    return finish();
  }
  if (!haveZone) s.mainZone = s.board.zone;
  return result;
}

}  // namespace ftn
