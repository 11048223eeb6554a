/*
 * Splits the command line into the host's settings and the arguments passed on to the module.
 * parseHostCommandLine walks the leading "--" arguments and hands each to takeSetting, which
 * matches the name and checks the value, using the two number parsers where needed. The first
 * argument that fails stops the walk, and a repeated setting overwrites the earlier one.
 */
#include "wall/host/terminal/host_settings.h"

#include <cstring>
#include <limits>
#include <string_view>

namespace {

// Accepts digits only, from 1 to 2147483647; speed is left untouched on failure.
bool parseSpeed(std::string_view text, int32_t& speed) {
  if (text.empty()) return false;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
    // Tested after each digit, so value stays far below the int64_t limit however long the text
    // is.
    if (value > std::numeric_limits<int32_t>::max()) return false;
  }
  if (value == 0) return false;
  speed = static_cast<int32_t>(value);
  return true;
}

// A decimal number from 0 to maximum.
bool parseCount(std::string_view text, int32_t maximum, int32_t& count) {
  // Ten digits make at most 9999999999, which fits int64_t, so one range check after the loop is
  // enough.
  if (text.empty() || text.size() > 10) return false;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value > maximum) return false;
  count = static_cast<int32_t>(value);
  return true;
}

// Takes one "--name=value" into settings; false when it is none of ours.
bool takeSetting(std::string_view arg, HostSettings& settings) {
  std::size_t equals = arg.find('=');
  if (equals == std::string_view::npos) return false;
  // The caller has already seen the leading "--", so equals is at least 2; for "--speed=2400" it
  // is 7 and the name is the 5 characters from index 2.
  std::string_view name = arg.substr(2, equals - 2);
  std::string_view value = arg.substr(equals + 1);
  if (name == "user") {
    if (value.empty()) return false;
    settings.user = value;
  } else if (name == "charset") {
    if (value == "utf8") {
      settings.charset = HostCharset::kUtf8;
    } else if (value == "cp437") {
      settings.charset = HostCharset::kCp437;
    } else {
      return false;
    }
  } else if (name == "speed") {
    settings.speedGiven = true;
    return parseSpeed(value, settings.speed);
  } else if (name == "throttle") {
    return parseSpeed(value, settings.throttle);
  } else if (name == "dropfile") {
    if (value.empty()) return false;
    settings.dropFile = value;
  } else if (name == "name-from") {
    if (value == "alias") {
      settings.nameFrom = HostNameFrom::kAlias;
    } else if (value == "real") {
      settings.nameFrom = HostNameFrom::kReal;
    } else {
      return false;
    }
  } else if (name == "io") {
    if (value == "auto") {
      settings.io = HostIo::kAuto;
    } else if (value == "stdio") {
      settings.io = HostIo::kStdio;
    } else if (value == "telnet") {
      settings.io = HostIo::kTelnet;
    } else {
      return false;
    }
  } else if (name == "idle") {
    // A day at most: a longer limit is no limit, and 0 says that.
    return parseCount(value, 86400, settings.idleSeconds);
  } else if (name == "node") {
    return parseCount(value, std::numeric_limits<int16_t>::max(), settings.node);
  } else if (name == "logdir") {
    if (value.empty()) return false;
    settings.logDir = value;
  } else if (name == "log") {
    if (value.empty()) return false;
    settings.logPath = value;
  } else {
    return false;
  }
  return true;
}

}  // namespace

// With "wall --speed=2400 -- --x 5" the module receives "wall --x 5": the lone "--" lets it have
// arguments that look like host settings.
HostCommandLine parseHostCommandLine(int argc, char** argv) {
  HostCommandLine line;
  int i = 0;
  if (argc > 0) line.moduleArgv.push_back(argv[i++]);
  for (; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg.substr(0, 2) != "--") break;
    if (arg == "--") {
      ++i;
      break;
    }
    if (!takeSetting(arg, line.settings)) {
      line.badSetting = arg;
      // The list ends in a null pointer on this path too, as argv does, though it holds no module
      // arguments.
      line.moduleArgv.push_back(nullptr);
      return line;
    }
  }
  for (; i < argc; ++i) line.moduleArgv.push_back(argv[i]);
  line.moduleArgv.push_back(nullptr);
  return line;
}
