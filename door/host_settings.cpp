/*
 * Turns argv into the host's settings and the argument vector handed on to the module. The leading
 * arguments go one by one through a single matcher, which picks the setting by name and leaves its
 * value to small strict parsers; the first malformed or unknown one ends the parse. What follows
 * is passed on as it stands, but is also tried against the same matcher, so that a host setting
 * written too late can be named in a message.
 */
#include "door/host_settings.h"

#include <cstring>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "term/decimal.h"

namespace door {

namespace {

// A decimal number from 0 to maximum, of any number of digits.
bool parseCount(std::string_view text, int32_t maximum, int32_t& count) {
  // The sum is made in 64 bits: maximum may be the largest int32_t, where adding one would
  // overflow.
  std::optional<uint64_t> value = term::readDigits(text, static_cast<uint64_t>(maximum) + 1);
  if (!value || *value > static_cast<uint64_t>(maximum)) return false;
  count = static_cast<int32_t>(*value);
  return true;
}

// Bits per second: a number above 0.
bool parseSpeed(std::string_view text, int32_t& speed) {
  // Read into a local first, so that a refused 0 never reaches speed.
  int32_t value = 0;
  if (!parseCount(text, std::numeric_limits<int32_t>::max(), value) || value == 0) return false;
  speed = value;
  return true;
}

// One of the words a setting takes, as its value.
template <class Value>
bool parseChoice(std::string_view text,
                 std::initializer_list<std::pair<std::string_view, Value>> choices, Value& chosen) {
  // The match is exact and minds case: "UTF8" is refused, and chosen then keeps its value.
  for (const auto& [word, value] : choices) {
    if (text == word) {
      chosen = value;
      return true;
    }
  }
  return false;
}

// Takes one "--name=value" into settings; false when it is none of ours.
bool takeSetting(std::string_view arg, HostSettings& settings) {
  if (arg == "--local") {
    settings.local = true;
    return true;
  }
  if (arg == "--help") {
    settings.help = true;
    return true;
  }
  if (arg == "--version") {
    settings.version = true;
    return true;
  }
  std::size_t equals = arg.find('=');
  if (equals == std::string_view::npos) return false;
  // The caller has checked for the leading "--", so equals is at least 2 and the subtraction
  // cannot wrap. "--node=5" has equals at 6: four characters of name, then the value from 7. Only
  // the first '=' splits, so "--user=a=b" gives "a=b".
  std::string_view name = arg.substr(2, equals - 2);
  std::string_view value = arg.substr(equals + 1);
  if (name == "user") {
    if (value.empty()) return false;
    settings.user = value;
  } else if (name == "charset") {
    return parseChoice(value, {{"utf8", HostCharset::kUtf8}, {"cp437", HostCharset::kCp437}},
                       settings.charset);
  } else if (name == "speed") {
    settings.speedGiven = true;
    return parseSpeed(value, settings.speed);
  } else if (name == "throttle") {
    return parseSpeed(value, settings.throttle);
  } else if (name == "dropfile") {
    if (value.empty()) return false;
    settings.dropFile = value;
  } else if (name == "name-from") {
    return parseChoice(value, {{"alias", HostNameFrom::kAlias}, {"real", HostNameFrom::kReal}},
                       settings.nameFrom);
  } else if (name == "io") {
    return parseChoice(
        value, {{"auto", HostIo::kAuto}, {"stdio", HostIo::kStdio}, {"telnet", HostIo::kTelnet}},
        settings.io);
  } else if (name == "idle") {
    // A day at most: a longer limit is no limit, and 0 says that.
    return parseCount(value, 86400, settings.idleSeconds);
  } else if (name == "node") {
    // The bound is int16_t's because setUpCaller narrows the node to that type.
    return parseCount(value, std::numeric_limits<int16_t>::max(), settings.node);
  } else if (name == "logdir") {
    if (value.empty()) return false;
    settings.logDir = value;
  } else if (name == "log-charset") {
    // parseChoice needs a plain value to write to, and the setting is an optional; it stays empty
    // when the word is unknown.
    logs::LogCharset charset = logs::LogCharset::kUtf8;
    if (!parseChoice(value,
                     {{"utf8", logs::LogCharset::kUtf8}, {"cp437", logs::LogCharset::kCp437}},
                     charset))
      return false;
    settings.logCharset = charset;
  } else if (name == "time-left") {
    return parseChoice(value,
                       {{"minutes", HostTimeLeft::kMinutes}, {"seconds", HostTimeLeft::kSeconds}},
                       settings.timeLeft);
  } else if (name == "log") {
    if (value.empty()) return false;
    settings.logPath = value;
  } else {
    return false;
  }
  return true;
}

}  // namespace

// A setting given twice keeps its last value, as each is stored over the one before.
HostCommandLine parseHostCommandLine(int argc, char** argv) {
  HostCommandLine line;
  int i = 0;
  if (argc > 0) line.moduleArgv.push_back(argv[i++]);
  bool dashes = false;
  for (; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg.substr(0, 2) != "--") break;
    // Tested before takeSetting, which would refuse a bare "--" as a bad setting.
    if (arg == "--") {
      ++i;
      dashes = true;
      break;
    }
    if (!takeSetting(arg, line.settings)) {
      line.badSetting = arg;
      // The null goes in on this path too, since moduleArgc() subtracts one for it.
      line.moduleArgv.push_back(nullptr);
      return line;
    }
  }
  for (int first = i; i < argc; ++i) {
    line.moduleArgv.push_back(argv[i]);
    // Taken into a copy: the module's arguments change none of the host's.
    HostSettings ignored;
    std::string_view arg = argv[i];
    // With "door --node=2 --local" after the program name, lateSetting becomes "--node=2" and
    // firstModuleArg "door"; "--local" is then not tried. All three still reach the module.
    if (!dashes && line.lateSetting.empty() && i > first && arg.substr(0, 2) == "--" &&
        takeSetting(arg, ignored)) {
      line.lateSetting = arg;
      line.firstModuleArg = argv[first];
    }
  }
  line.moduleArgv.push_back(nullptr);
  return line;
}

std::string lateSettingNote(const HostCommandLine& line) {
  if (line.lateSetting.empty()) return {};
  return "host settings come before the module's arguments: '" + line.lateSetting + "' after '" +
         line.firstModuleArg + "' was not read";
}

}  // namespace door
