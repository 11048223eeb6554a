#include "log/log_file.h"

#include <fcntl.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "files/file_io.h"
#include "term/cp437.h"

namespace logs {

namespace {

// The stamp, then the text with its control bytes made harmless, then the line end.
std::string stampedLine(const char* stamp, std::size_t length, std::string_view text,
                        LogCharset charset) {
  return std::string(stamp, length) + harmlessText(text, charset) + '\n';
}

bool namesUtf8(const char* name) {
  std::string lower;
  for (const char* p = name; *p != '\0'; ++p) {
    if (*p != '-' && *p != '_')
      lower += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  }
  return lower.find("utf8") != std::string::npos;
}

}  // namespace

std::string harmlessText(std::string_view text, LogCharset charset) {
  std::string line;
  line.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    auto byte = static_cast<uint8_t>(text[at]);
    if (byte < 0x20 || byte == 0x7F) {
      line += '?';
      ++at;
    } else if (byte < 0x80 || charset == LogCharset::kCp437) {
      line += static_cast<char>(byte);
      ++at;
    } else {
      // Kept as it is only when it is a printable character: U+0080-U+009F
      // are C1 controls (U+009B is CSI to a terminal showing the log).
      std::size_t next = at;
      char32_t ch = 0;
      if (term::readUtf8(text, next, ch) == term::Utf8Read::kChar && ch >= 0xA0) {
        line.append(text.substr(at, next - at));
        at = next;
      } else {
        term::appendCp437AsUtf8(line, byte);
        ++at;
      }
    }
  }
  return line;
}

LogCharset logCharsetFromLocale() {
  std::string previous = std::setlocale(LC_CTYPE, nullptr);
  const char* set = std::setlocale(LC_CTYPE, "");
  bool utf8 = false;
  if (set != nullptr) {
    utf8 = std::strcmp(::nl_langinfo(CODESET), "UTF-8") == 0;
  } else {
    // A locale that is named but not installed still says what the sysop's
    // terminal speaks: the first of LC_ALL, LC_CTYPE and LANG that is set.
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const char* value = std::getenv(variable);
      if (value == nullptr || *value == '\0') continue;
      utf8 = namesUtf8(value);
      break;
    }
  }
  std::setlocale(LC_CTYPE, previous.c_str());
  return utf8 ? LogCharset::kUtf8 : LogCharset::kCp437;
}

std::string formatLogLine(const std::tm& when, std::string_view text, LogCharset charset) {
  char stamp[16];
  return stampedLine(stamp, std::strftime(stamp, sizeof stamp, "> %H:%M:%S  ", &when), text,
                     charset);
}

std::string formatSessionLine(const std::tm& when, std::string_view title, LogCharset charset) {
  // The C locale's day and month names: the program never takes LC_TIME.
  char stamp[48];
  return stampedLine(stamp, std::strftime(stamp, sizeof stamp, "----------  %a %d %b %Y, ", &when),
                     title, charset);
}

bool appendLogLine(const std::string& path, const std::string& line, std::string* error) {
  // Never through a link someone planted, never blocked on a FIFO: a
  // regular file or nothing. A new log is the directory's owner's.
  files::RegularFile log =
      files::openRegular(path, O_WRONLY | O_APPEND | O_CREAT, files::Links::kRefuse, 0644);
  if (log.fd < 0) {
    if (error != nullptr) {
      *error = log.fault == files::OpenFault::kNotRegular ? "it is not a regular file"
               : log.error == ELOOP                       ? "it is a symbolic link"
                                                          : std::strerror(log.error);
    }
    return false;
  }
  int fd = log.fd;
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
  std::string lines = opened_ ? std::string() : formatSessionLine(local, title_, charset_);
  lines += formatLogLine(local, text, charset_);
  // Separator and first line in one write, so that they stay together.
  std::string error;
  if (appendLogLine(path_, lines, &error)) {
    opened_ = true;
  } else if (!reported_ && onFailure_) {
    reported_ = true;
    onFailure_(error);
  }
}

}  // namespace logs
