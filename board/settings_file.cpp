#include "board/settings_file.h"

#include <algorithm>
#include <cstring>

#include "files/file_io.h"

namespace board {

namespace {

// The error and fault texts below spell out both limits ("64 KiB", "1024 bytes"), so they must
// change together.
constexpr std::size_t kFileLimit = 64 * 1024;
constexpr std::size_t kLineLimit = 1024;

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string trimmed(const std::string& text) {
  std::size_t begin = text.find_first_not_of(" \t\r");
  // Text of blanks alone ends here; substr would throw on npos.
  if (begin == std::string::npos) return {};
  std::size_t end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

std::string lowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Where a comment starts in text: the first '#' or ';' after a blank.
std::size_t commentStart(const std::string& text) {
  // Starts at 1, so a '#' directly after '=' belongs to the value: "key=#1" gives "#1", but "key =
  // # none" gives an empty value.
  for (std::size_t i = 1; i < text.size(); ++i) {
    if ((text[i] == '#' || text[i] == ';') && isBlank(text[i - 1])) return i;
  }
  return std::string::npos;
}

// The value after '=': a quoted one taken as it is, any other up to its
// comment. Empty why when it is well formed.
std::string valueOf(const std::string& rest, std::string& why) {
  std::size_t begin = rest.find_first_not_of(" \t");
  if (begin == std::string::npos) return {};
  if (rest[begin] != '"') return trimmed(rest.substr(0, commentStart(rest)));
  std::string value;
  std::size_t at = begin + 1;
  for (;; ++at) {
    if (at == rest.size()) {
      why = "the quote is not closed";
      return {};
    }
    char c = rest[at];
    if (c == '"') break;
    // A backslash before any other character stays as it is, so "C:\dir" needs no doubling.
    if (c == '\\' && at + 1 < rest.size() && (rest[at + 1] == '"' || rest[at + 1] == '\\'))
      c = rest[++at];
    value += c;
  }
  std::string after = rest.substr(at + 1);
  std::size_t next = after.find_first_not_of(" \t");
  // A comment after the closing quote needs a blank before it: "a" # x is taken, "a"#x is a fault.
  if (next != std::string::npos && !(next > 0 && (after[next] == '#' || after[next] == ';'))) {
    why = "text after the closing quote";
    return {};
  }
  return value;
}

// Edits (a letter changed, added, dropped, or two swapped) from a to b.
std::size_t editDistance(std::string_view a, std::string_view b) {
  // d[i][j] holds the edits from the first i characters of a to the first j of b; the zero row and
  // column are pure additions and drops.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // Two swapped neighbours count as one edit: "reufse" is 1 from "refuse", where changing
      // letters alone would make it 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

}  // namespace

SettingsRead readSettingsFile(const std::string& path) {
  SettingsRead read;
  files::FileRead file = files::readRegularFile(path, kFileLimit, files::Links::kRefuse);
  switch (file.status) {
    case files::ReadStatus::kMissing:
      return read;
    case files::ReadStatus::kRead:
      break;
    case files::ReadStatus::kNotRegular:
      read.error = "'" + path + "' is not a regular file";
      break;
    case files::ReadStatus::kTooLarge:
      read.error = "'" + path + "' is longer than 64 KiB";
      break;
    case files::ReadStatus::kError:
      read.error = "'" + path + "' cannot be read: " + std::strerror(file.error);
      break;
  }
  read.present = true;
  if (!read.error.empty()) return read;
  const std::string& text = file.bytes;

  // Notepad and other Windows editors start a UTF-8 file with a byte-order
  // mark; it is no part of the first key.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  std::size_t start = text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
  int number = 0;
  for (std::size_t at = start; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    ++number;
    auto leftOff = [&](const std::string& why) { read.faults.push_back({number, why}); };
    if (line.size() > kLineLimit) {
      leftOff("longer than 1024 bytes");
      continue;
    }
    // A NUL would end a path or a message early wherever the value is handed
    // on as a C string, and printed back it is a byte no terminal shows.
    if (line.find('\0') != std::string::npos) {
      leftOff("a NUL byte in it");
      continue;
    }
    std::string content = trimmed(line);
    if (content.empty() || content[0] == '#' || content[0] == ';') continue;
    std::size_t equals = content.find('=');
    if (equals == std::string::npos) {
      leftOff("no '=' in it");
      continue;
    }
    Setting setting;
    setting.key = lowerAscii(trimmed(content.substr(0, equals)));
    setting.line = number;
    if (setting.key.empty()) {
      leftOff("no key before '='");
      continue;
    }
    std::string why;
    setting.value = valueOf(content.substr(equals + 1), why);
    if (!why.empty()) {
      leftOff(setting.key + ": " + why);
      continue;
    }
    read.settings.push_back(std::move(setting));
  }
  return read;
}

std::string describeFault(const SettingFault& fault) {
  if (fault.line == 0) return fault.text;
  return "line " + std::to_string(fault.line) + ": " + fault.text;
}

std::string nearestKey(std::string_view key, std::span<const std::string_view> known) {
  // A long key is no slip of the fingers, and the table stays small.
  if (key.size() > 64) return {};
  std::string_view best;
  // At most 2 edits pass, and only one per three letters of the candidate: "refuze" finds "refuse"
  // (3 <= 6), while a five-letter key allows one edit. On a tie the earlier key in known wins.
  std::size_t bestDistance = 3;
  for (std::string_view candidate : known) {
    std::size_t distance = editDistance(key, candidate);
    if (distance < bestDistance && 3 * distance <= candidate.size()) {
      best = candidate;
      bestDistance = distance;
    }
  }
  return std::string(best);
}

std::string unknownKeyText(std::string_view key, std::span<const std::string_view> known) {
  std::string text = "unknown key '" + std::string(key) + "'";
  std::string nearest = nearestKey(key, known);
  if (!nearest.empty()) text += " (did you mean " + nearest + "?)";
  return text;
}

std::vector<SettingFault> unknownKeyFaults(const std::vector<Setting>& settings,
                                           std::span<const std::string_view> known) {
  std::vector<SettingFault> faults;
  for (const Setting& s : settings) {
    // Compared exactly, so the keys in known must be in lower case, as those of the settings are.
    if (std::find(known.begin(), known.end(), s.key) == known.end())
      faults.push_back({s.line, unknownKeyText(s.key, known)});
  }
  return faults;
}

}  // namespace board
