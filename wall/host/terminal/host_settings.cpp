#include "wall/host/terminal/host_settings.h"

#include <cstring>
#include <limits>
#include <string_view>

namespace {

bool parseSpeed(std::string_view text, int32_t& speed) {
  if (text.empty()) return false;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
    if (value > std::numeric_limits<int32_t>::max()) return false;
  }
  if (value == 0) return false;
  speed = static_cast<int32_t>(value);
  return true;
}

// Takes one "--name=value" into settings; false when it is none of ours.
bool takeSetting(std::string_view arg, HostSettings& settings) {
  std::size_t equals = arg.find('=');
  if (equals == std::string_view::npos) return false;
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
    return parseSpeed(value, settings.speed);
  } else if (name == "log") {
    if (value.empty()) return false;
    settings.logPath = value;
  } else {
    return false;
  }
  return true;
}

}  // namespace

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
      line.moduleArgv.push_back(nullptr);
      return line;
    }
  }
  for (; i < argc; ++i) line.moduleArgv.push_back(argv[i]);
  line.moduleArgv.push_back(nullptr);
  return line;
}
