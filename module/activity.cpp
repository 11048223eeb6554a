#include "module/activity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "files/file_io.h"

namespace wall {

namespace {
constexpr int kActivityBytes = 22;
}

int ActivityFile::writeActivity(const char* format, ...) {
  char text[512] = {};
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  text[kActivityBytes] = '\0';
  why_.clear();

  // A path that does not fit would name some other file: write none.
  int length = std::snprintf(activityPath, sizeof activityPath, "%s/USERDOES.%d",
                             systemPath_.c_str(), node_);
  if (length < 0 || length >= static_cast<int>(sizeof activityPath)) {
    activityPath[0] = '\0';
    why_ = std::string("The activity file's path is too long: ") + systemPath_;
    return -1;
  }
  auto fail = [this](const char* what, int error) {
    why_ = std::string(what) + " '" + activityPath + "': " + std::strerror(error);
    activityPath[0] = '\0';
    return -1;
  };

  // An ordinary file: its owner reads and writes it, the board's other
  // programs read it. Opened without following a link planted under its name,
  // and without waiting on a FIFO; cut only once it is known to be a file.
  files::RegularFile file =
      files::openRegular(activityPath, O_WRONLY | O_CREAT, files::Links::kRefuse, 0644);
  if (file.fault == files::OpenFault::kNotRegular) {
    why_ = std::string("The activity file '") + activityPath + "' is not a regular file";
    activityPath[0] = '\0';
    return -1;
  }
  if (file.fd < 0) return fail("Could not write the activity file", file.error);
  int fd = file.fd;
  if (::ftruncate(fd, 0) != 0 || ::write(fd, text, kActivityBytes) < 0) {
    int error = errno;
    ::close(fd);
    return fail("Could not write the activity file", error);
  }
  ::close(fd);
  return 0;
}

int ActivityFile::removeActivity() {
  if (activityPath[0] == '\0') return 0;
  return std::remove(activityPath) == 0 ? 0 : -1;
}

}  // namespace wall
