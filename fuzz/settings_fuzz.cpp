// The settings files, on bytes a sysop (or anyone who can write the door's
// directory) put there: read as the wall's settings (the moderation rules,
// the exports, the unknown keys) and as the network settings.
// Properties: every fault names a line the file has, on one line of text; a
// line that is warned about gives no setting and no rule (the one exception is
// a refuse-message cut to fit, which the warning says); the limits are those
// of the last good line, in 0-1000; the message fits its row; an unknown key
// is warned about exactly when no reader knows it, and the key it suggests is
// a known one; network settings that are usable have no fault and name a
// point of their board.
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "board/moderation.h"
#include "board/settings_file.h"
#include "exports/export_targets.h"
#include "ftn/net_settings.h"
#include "fuzz/fuzz_check.h"

namespace {

// The files live in a directory of their own, removed at the end of the run;
// in memory where the system has it (a disk's opens would bound the speed).
const std::string& modulePath() {
  static const std::string path = [] {
    static char dir[] = "/dev/shm/settings-fuzz-XXXXXX";
    if (::mkdtemp(dir) == nullptr) {
      std::strcpy(dir, "/tmp/settings-fuzz-XXXXXX");
      FUZZ_REQUIRE(::mkdtemp(dir) != nullptr, "a directory for the files");
    }
    std::atexit([] { std::filesystem::remove_all(dir); });
    return std::string(dir) + "/WALL";
  }();
  return path;
}

// The lines the reader counts: every '\n' ends one, and text after the last.
int linesOf(const std::string& text) {
  int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  return lines + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

void requireFaults(const std::vector<board::SettingFault>& faults, int lines, const char* what) {
  for (const board::SettingFault& f : faults) {
    FUZZ_REQUIRE(f.line >= 0 && f.line <= lines, "%s: line %d of %d", what, f.line, lines);
    FUZZ_REQUIRE(!f.text.empty() && f.text.find('\n') == std::string::npos,
                 "%s: a fault is one line: %s", what, f.text.c_str());
  }
}

std::set<int> linesIn(const std::vector<board::SettingFault>& faults) {
  std::set<int> lines;
  for (const board::SettingFault& f : faults) lines.insert(f.line);
  return lines;
}

bool isKnown(const std::string& key) {
  return std::find(std::begin(board::kWallSettingsKeys), std::end(board::kWallSettingsKeys), key) !=
         std::end(board::kWallSettingsKeys);
}

void checkWallSettings(const std::string& text) {
  std::string path = modulePath() + ".CFG";
  board::SettingsRead read = board::readSettingsFile(path);
  int lines = linesOf(text);
  FUZZ_REQUIRE(read.present, "the file is there");
  if (!read.error.empty()) {
    FUZZ_REQUIRE(text.size() > 64 * 1024, "only a file too long is refused whole: %s",
                 read.error.c_str());
    FUZZ_REQUIRE(read.settings.empty() && read.faults.empty(), "nothing of a refused file");
    return;
  }
  requireFaults(read.faults, lines, "the reader");
  std::set<int> leftOff = linesIn(read.faults);
  int previous = 0;
  for (const board::Setting& s : read.settings) {
    FUZZ_REQUIRE(s.line > previous && s.line <= lines, "setting at line %d", s.line);
    previous = s.line;
    FUZZ_REQUIRE(leftOff.count(s.line) == 0, "line %d both left off and taken", s.line);
    FUZZ_REQUIRE(!s.key.empty() && s.key.find_first_of("=\n") == std::string::npos, "key '%s'",
                 s.key.c_str());
    FUZZ_REQUIRE(
        std::none_of(s.key.begin(), s.key.end(), [](char c) { return c >= 'A' && c <= 'Z'; }),
        "keys are kept in lower case: '%s'", s.key.c_str());
  }

  std::vector<board::SettingFault> unknown =
      board::unknownKeyFaults(read.settings, board::kWallSettingsKeys);
  requireFaults(unknown, lines, "unknown keys");
  std::set<int> unknownLines = linesIn(unknown);
  for (const board::Setting& s : read.settings) {
    FUZZ_REQUIRE(unknownLines.count(s.line) == (isKnown(s.key) ? 0u : 1u), "key '%s' at line %d",
                 s.key.c_str(), s.line);
    std::string nearest = board::nearestKey(s.key, board::kWallSettingsKeys);
    FUZZ_REQUIRE(nearest.empty() || isKnown(nearest), "suggests '%s'", nearest.c_str());
  }

  board::ModerationRead moderation = board::moderationRulesOf(read.settings);
  requireFaults(moderation.faults, lines, "moderation");
  std::map<int, std::string> warned;
  for (const board::SettingFault& f : moderation.faults) warned[f.line] = f.text;
  std::map<std::string, std::size_t> taken;
  int visit = 0, day = 0;
  for (const board::Setting& s : read.settings) {
    auto fault = warned.find(s.line);
    if (fault != warned.end()) {
      bool cut = s.key == "refuse-message" && fault->second.ends_with("; cut");
      FUZZ_REQUIRE(cut || fault->second.ends_with("; left off"), "%s", fault->second.c_str());
      FUZZ_REQUIRE(s.key.starts_with("lines-per-") || s.key.starts_with("re"),
                   "a moderation fault on '%s'", s.key.c_str());
      if (!cut) continue;
    }
    ++taken[s.key];
    if (s.key == "lines-per-visit") visit = std::stoi(s.value);
    if (s.key == "lines-per-day") day = std::stoi(s.value);
  }
  const board::ModerationRules& rules = moderation.rules;
  FUZZ_REQUIRE(rules.linesPerVisit == visit && rules.linesPerDay == day,
               "limits %d/%d, the last good lines say %d/%d", rules.linesPerVisit,
               rules.linesPerDay, visit, day);
  FUZZ_REQUIRE(
      visit >= 0 && visit <= board::kMaxLineLimit && day >= 0 && day <= board::kMaxLineLimit,
      "limits in range");
  FUZZ_REQUIRE(rules.refuse.size() == taken["refuse"], "a refuse rule from a warned line");
  FUZZ_REQUIRE(rules.readOnly.size() == taken["read-only"], "a name from a warned line");
  FUZZ_REQUIRE(
      !rules.refuseMessage.empty() && rules.refuseMessage.size() <= board::kMaxModerationMessage,
      "message of %zu bytes", rules.refuseMessage.size());
  for (const std::string& pattern : rules.refuse) {
    FUZZ_REQUIRE(pattern.find_first_not_of('*') != std::string::npos, "a pattern of stars only");
  }

  board::ExportTargets exports = exportTargetsOf(read.settings, "/srv/wall");
  requireFaults(exports.faults, lines, "exports");
  std::set<int> badExports = linesIn(exports.faults);
  std::size_t goodExports = 0;
  for (const board::Setting& s : read.settings) {
    if (s.key == "export" && badExports.count(s.line) == 0) ++goodExports;
  }
  FUZZ_REQUIRE(exports.targets.size() == goodExports, "an export from a warned line");
  for (const board::ExportTarget& t : exports.targets) {
    FUZZ_REQUIRE(!t.path.empty() && t.path[0] == '/', "export path '%s'", t.path.c_str());
  }
}

void checkNetSettings(const std::string& text) {
  ftn::NetSettingsRead read = ftn::readNetSettings(modulePath());
  FUZZ_REQUIRE(read.present, "the file is there");
  requireFaults(read.faults, linesOf(text), "network");
  if (read.error.empty()) {
    FUZZ_REQUIRE(read.faults.empty(), "usable settings with a fault");
    const ftn::NetSettings& s = read.settings;
    FUZZ_REQUIRE(s.address.point != 0 && s.address.board() == s.board, "not a point of its board");
    FUZZ_REQUIRE(!s.password.empty() && s.password.size() <= 8, "password");
    FUZZ_REQUIRE(
        !s.inbound.empty() && s.inbound[0] == '/' && !s.outbound.empty() && s.outbound[0] == '/',
        "directories");
  } else {
    FUZZ_REQUIRE(read.error.find('\n') == std::string::npos, "%s", read.error.c_str());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  for (const char* extension : {".CFG", ".NET"}) {
    std::ofstream(modulePath() + extension, std::ios::binary | std::ios::trunc) << text;
  }
  checkWallSettings(text);
  checkNetSettings(text);
  return 0;
}
