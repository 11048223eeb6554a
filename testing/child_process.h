// The end of a child the tests started: waited for against a deadline, or
// killed if it still runs, and reaped.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <optional>

using ChildClock = std::chrono::steady_clock;

// Milliseconds until the deadline; 0 once it has passed.
inline int msLeft(ChildClock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - ChildClock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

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

// Waits up to timeoutMs for the child to end, calling pump(ms) meanwhile to
// take in its output, so that a child blocked on a full line can go on; pump
// is false when nothing came. The exit status as reapIfEnded gives it, or
// nothing on timeout.
template <class Pump>
std::optional<int> awaitEnd(pid_t pid, int timeoutMs, Pump pump) {
  auto deadline = ChildClock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (auto status = reapIfEnded(pid)) return status;
    if (msLeft(deadline) == 0) return std::nullopt;
    // A line already closed has nothing to wait on: no busy loop then.
    if (!pump(10)) ::usleep(1000);
  }
}
