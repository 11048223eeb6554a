#include "door/host_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/file_io.h"

namespace {

// The stamp, then the text with its control bytes made harmless, then the line end.
std::string stampedLine(const char* stamp, std::size_t length, std::string_view text) {
  return std::string(stamp, length) + harmlessText(text) + '\n';
}

}  // namespace

std::string harmlessText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    out += (byte < 0x20 || byte == 0x7F || (byte >= 0x80 && byte <= 0x9F)) ? '?' : c;
  }
  return out;
}

std::string formatLogLine(const std::tm& when, std::string_view text) {
  char stamp[16];
  return stampedLine(stamp, std::strftime(stamp, sizeof stamp, "> %H:%M:%S  ", &when), text);
}

std::string formatSessionLine(const std::tm& when, std::string_view title) {
  // The C locale's day and month names: the program never takes LC_TIME.
  char stamp[48];
  return stampedLine(stamp, std::strftime(stamp, sizeof stamp, "----------  %a %d %b %Y, ", &when),
                     title);
}

bool appendLogLine(const std::string& path, const std::string& line, std::string* error) {
  // Never through a link someone planted, never blocked on a FIFO: a
  // regular file or nothing.
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK,
                  0644);
  if (fd < 0) {
    if (error != nullptr) {
      *error = errno == ELOOP ? "it is a symbolic link" : std::strerror(errno);
    }
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (error != nullptr) *error = "it is not a regular file";
    ::close(fd);
    return false;
  }
  // One write puts the line in whole (O_APPEND); a short one is finished off.
  bool ok = files::writeAll(fd, line.data(), line.size());
  if (!ok && error != nullptr) *error = std::strerror(errno);
  ::close(fd);
  return ok;
}

void HostLog::write(std::string_view text) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  std::string lines = opened_ ? std::string() : formatSessionLine(local, title_);
  lines += formatLogLine(local, text);
  // Separator and first line in one write, so that they stay together.
  std::string error;
  if (appendLogLine(path_, lines, &error)) {
    opened_ = true;
  } else if (!reported_ && onFailure_) {
    reported_ = true;
    onFailure_(error);
  }
}
