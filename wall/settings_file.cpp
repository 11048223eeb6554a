#include "wall/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr std::size_t kFileLimit = 64 * 1024;
constexpr std::size_t kLineLimit = 1024;

std::string trimmed(const std::string& text) {
  std::size_t begin = text.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return {};
  std::size_t end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

}  // namespace

SettingsRead readSettingsFile(const std::string& path) {
  SettingsRead read;
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return read;
    read.present = true;
    read.error = "'" + path + "' cannot be read: " + std::strerror(errno);
    return read;
  }
  read.present = true;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    read.error = "'" + path + "' is not a regular file";
    return read;
  }
  std::string text;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      read.error = "'" + path + "' cannot be read: " + std::strerror(errno);
      break;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > kFileLimit) {
      read.error = "'" + path + "' is longer than 64 KiB";
      break;
    }
  }
  ::close(fd);
  if (!read.error.empty()) return read;

  int number = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    ++number;
    auto where = [&] { return "'" + path + "' line " + std::to_string(number) + ": "; };
    if (line.size() > kLineLimit) {
      read.error = where() + "longer than 1024 bytes";
      return read;
    }
    std::string content = trimmed(line);
    if (content.empty() || content[0] == '#' || content[0] == ';') continue;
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
