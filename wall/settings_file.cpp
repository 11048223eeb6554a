/*
 * Turns the whole file into a list of settings in one pass, keeping file order and repeated keys.
 * The file read settles first whether there is any text to parse; each line is then measured,
 * trimmed, skipped as a comment or split. The first fault ends the pass, and settings gathered
 * before it stay in the result, so a caller must look at the error before using them.
 */
#include "wall/settings_file.h"

#include <cstring>

#include "files/file_io.h"

namespace {

constexpr std::size_t kFileLimit = 64 * 1024;
constexpr std::size_t kLineLimit = 1024;

// Counting '\r' as a blank lets files with CRLF line ends read the same as those with LF.
std::string trimmed(const std::string& text) {
  std::size_t begin = text.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return {};
  std::size_t end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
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
  // Reached for faults too: a file that exists but can't be used is present with an error.
  read.present = true;
  if (!read.error.empty()) return read;
  const std::string& text = file.bytes;

  int number = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    // A last line without a newline still counts; at then passes the end and stops the loop.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    ++number;
    auto where = [&] { return "'" + path + "' line " + std::to_string(number) + ": "; };
    // Measured before trimming and before the comment test, so blanks count and an overlong
    // comment is a fault as well.
    if (line.size() > kLineLimit) {
      read.error = where() + "longer than 1024 bytes";
      return read;
    }
    std::string content = trimmed(line);
    if (content.empty() || content[0] == '#' || content[0] == ';') continue;
    // Only the first '=' splits: "a = b = c" gives key "a" and value "b = c".
    std::size_t equals = content.find('=');
    if (equals == std::string::npos) {
      read.error = where() + "no '=' in it";
      return read;
    }
    Setting setting;
    setting.key = trimmed(content.substr(0, equals));
    setting.value = trimmed(content.substr(equals + 1));
    setting.line = number;
    if (setting.key.empty()) {
      read.error = where() + "no key before '='";
      return read;
    }
    read.settings.push_back(std::move(setting));
  }
  return read;
}
