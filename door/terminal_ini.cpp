#include "door/terminal_ini.h"

#include <cctype>

#include "files/file_io.h"

namespace door {

namespace {

// A terminal.ini is a few lines; anything far longer is not one.
constexpr std::size_t kTerminalIniLimit = 16 * 1024;

}  // namespace

std::optional<HostCharset> terminalIniCharset(std::string_view text) {
  auto trim = [](std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r')) {
      t.remove_suffix(1);
    }
    return t;
  };
  auto same = [](std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (std::toupper(static_cast<unsigned char>(a[i])) !=
          std::toupper(static_cast<unsigned char>(b[i]))) {
        return false;
      }
    }
    return true;
  };
  // A file saved by a Windows editor may start with a UTF-8 byte-order mark.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::optional<HostCharset> found;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos || !same(trim(line.substr(0, equals)), "chars")) continue;
    std::string_view value = trim(line.substr(equals + 1));
    if (same(value, "UTF-8") || same(value, "UTF8")) {
      found = HostCharset::kUtf8;
    } else if (same(value, "CP437")) {
      found = HostCharset::kCp437;
    }
  }
  return found;
}

std::optional<HostCharset> terminalIniCharsetBeside(const std::string& dropFile) {
  std::string dir = files::directoryOf(dropFile);
  // A directory of "/" gives "/terminal.ini", without a doubled slash.
  std::string path = dir + (dir.back() == '/' ? "" : "/") + "terminal.ini";
  files::FileRead read = files::readRegularFile(path, kTerminalIniLimit, files::Links::kRefuse);
  if (read.status == files::ReadStatus::kTooLarge) return std::nullopt;
  // Whatever else was read (nothing at all when it could not be) is looked at.
  return terminalIniCharset(read.bytes);
}

}  // namespace door
