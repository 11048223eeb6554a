#include "wall/activity.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>

#include "wall/host/host.h"

char activityPath[80] = "";

namespace {
constexpr int kActivityBytes = 22;
}

int writeActivity(const char* format, ...) {
  char text[512] = {};
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  text[kActivityBytes] = '\0';

  // A path that does not fit would name some other file: write none.
  int length = std::snprintf(activityPath, sizeof activityPath, "%s/USERDOES.%d", systemPath,
                             static_cast<int>(nodeNumber));
  if (length < 0 || length >= static_cast<int>(sizeof activityPath)) {
    activityPath[0] = '\0';
    return -1;
  }

  // An ordinary file: its owner reads and writes it, the board's other
  // programs read it.
  int fd = ::open(activityPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) {
    activityPath[0] = '\0';
    return -1;
  }
  if (::write(fd, text, kActivityBytes) < 0) {
    activityPath[0] = '\0';
    ::close(fd);
    return -1;
  }
  ::close(fd);
  return 0;
}

int removeActivity() {
  if (activityPath[0] == '\0') return 0;
  return std::remove(activityPath) == 0 ? 0 : -1;
}
