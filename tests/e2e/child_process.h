// The end of a child the tests started: killed if it still runs, and reaped.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <optional>

inline void killAndReap(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGKILL);
  int status;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// The child's exit status (128 + the signal's number when a signal ended it)
// once it has ended, and then reaped; nothing while it runs (or when it cannot
// be waited for, which the caller's deadline then ends).
inline std::optional<int> reapIfEnded(pid_t pid) {
  int status;
  if (::waitpid(pid, &status, WNOHANG) != pid) return std::nullopt;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
