/*
 * Builds a log line completely in memory, then opens, writes and closes the file for it, so no
 * descriptor or other state lives between calls.
 */
#include "wall/host/terminal/host_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

std::string formatLogLine(const std::tm& when, std::string_view text) {
  char stamp[32];
  std::size_t length = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S  ", &when);
  std::string line(stamp, length);
  for (char c : text) {
    // Unsigned, because bytes from 0x80 up are negative in a signed char and would pass for
    // control bytes below 0x20.
    auto byte = static_cast<unsigned char>(c);
    line += (byte < 0x20 || byte == 0x7F) ? '?' : c;
  }
  line += '\n';
  return line;
}

bool appendLogLine(const std::string& path, const std::string& line) {
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // One write puts the line in whole (O_APPEND); a short one is finished off.
  const char* data = line.data();
  std::size_t left = line.size();
  bool ok = true;
  while (left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  ::close(fd);
  return ok;
}
