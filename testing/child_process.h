// The programs the tests start: run with the standard streams, directory,
// environment and limits a test asks for, their output kept, and their end
// waited for against a deadline, or killed if they still run, and reaped.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// How a program is started.
struct ChildSpec {
  std::vector<std::string> argv;  // argv[0] is the program's path
  std::filesystem::path cwd;      // empty: the test's own directory
  // Standard input: these bytes on a pipe, then its end; or, when inputFile
  // is named, that file opened for reading.
  std::string input;
  std::filesystem::path inputFile;
  // Standard streams (0, 1, 2) the program starts with closed, as a shell's
  // >&- leaves them; what it would write there is lost.
  std::vector<int> closed;
  // Standard error on a pseudo-terminal of its own, as when a sysop starts
  // a program from a shell with its output sent elsewhere.
  bool errorAtTerminal = false;
  std::vector<std::pair<std::string, std::string>> environment;  // set in the child
  // A file-size limit in bytes, with SIGXFSZ's default action whatever the
  // test's own is; the output pipes are not subject to it.
  long fileSizeLimit = -1;
  int uid = -1;           // run as this user and group (the test runs as root), or as the test's
  int timeoutMs = 20000;  // then the program is killed and the status is -1
};

struct ChildRun {
  int status = -1;  // the exit status, 128 + the signal's number when one ended it
  std::string out;
  std::string err;
};

// Runs the program to its end (or the deadline), feeding its input and
// taking in its output and error as they come, so that none of them can
// stall on a full pipe. In the child, 126 means a stream, the directory or
// a limit could not be set up, 125 the user, 127 the program not started.
inline ChildRun runChild(const ChildSpec& plan) {
  int in[2] = {-1, -1};
  int out[2];
  int err[2];
  if (::pipe(out) != 0) return {};
  if (plan.inputFile.empty() && ::pipe(in) != 0) return {};
  if (plan.errorAtTerminal) {
    // err[0] the terminal's master, err[1] its side for the program.
    err[0] = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (err[0] < 0 || ::grantpt(err[0]) != 0 || ::unlockpt(err[0]) != 0) return {};
    err[1] = ::open(::ptsname(err[0]), O_RDWR | O_NOCTTY);
    if (err[1] < 0) return {};
  } else if (::pipe(err) != 0) {
    return {};
  }
  pid_t pid = ::fork();
  if (pid == 0) {
    int input = plan.inputFile.empty() ? in[0] : ::open(plan.inputFile.c_str(), O_RDONLY);
    if (input < 0) _exit(126);
    ::dup2(input, STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    // The program gets the three standard streams and nothing else.
    for (int fd : {input, in[1], out[0], out[1], err[0], err[1]}) {
      if (fd > STDERR_FILENO) ::close(fd);
    }
    for (int fd : plan.closed) ::close(fd);
    if (plan.uid >= 0) {
      auto gid = static_cast<gid_t>(plan.uid);
      if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 ||
          ::setuid(static_cast<uid_t>(plan.uid)) != 0) {
        _exit(125);
      }
    }
    if (!plan.cwd.empty() && ::chdir(plan.cwd.c_str()) != 0) _exit(126);
    for (const auto& [name, value] : plan.environment) ::setenv(name.c_str(), value.c_str(), 1);
    if (plan.fileSizeLimit >= 0) {
      rlimit limit{static_cast<rlim_t>(plan.fileSizeLimit),
                   static_cast<rlim_t>(plan.fileSizeLimit)};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
      ::signal(SIGXFSZ, SIG_DFL);
    }
    std::vector<char*> args;
    for (const auto& a : plan.argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    _exit(127);
  }
  if (in[0] >= 0) ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  ChildRun ran;
  if (pid < 0) {
    for (int fd : {in[1], out[0], err[0]}) {
      if (fd >= 0) ::close(fd);
    }
    return ran;
  }
  // The input goes in as the program takes it, between reads of its output.
  std::size_t fed = 0;
  if (in[1] >= 0 && plan.input.empty()) {
    ::close(in[1]);
    in[1] = -1;
  }
  if (in[1] >= 0) ::fcntl(in[1], F_SETFL, O_NONBLOCK);
  pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
  std::string* texts[2] = {&ran.out, &ran.err};
  auto deadline = ChildClock::now() + std::chrono::milliseconds(plan.timeoutMs);
  while ((fds[0].fd >= 0 || fds[1].fd >= 0) && msLeft(deadline) > 0) {
    if (::poll(fds, 3, msLeft(deadline)) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        texts[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
      }
    }
    if (fds[2].fd >= 0 && fds[2].revents != 0) {
      // A program that ended without reading all of it must not take the
      // test with it: SIGPIPE is held back while writing, and dropped.
      sigset_t pipeSignal;
      sigset_t before;
      sigemptyset(&pipeSignal);
      sigaddset(&pipeSignal, SIGPIPE);
      ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
      ssize_t n = ::write(fds[2].fd, plan.input.data() + fed, plan.input.size() - fed);
      if (n < 0 && errno == EPIPE) {
        timespec now{0, 0};
        ::sigtimedwait(&pipeSignal, nullptr, &now);
      }
      ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
      if (n > 0) fed += static_cast<std::size_t>(n);
      if ((n < 0 && errno != EINTR && errno != EAGAIN) || fed == plan.input.size()) {
        ::close(fds[2].fd);
        fds[2].fd = -1;
      }
    }
  }
  for (const auto& p : fds) {
    if (p.fd >= 0) ::close(p.fd);
  }
  std::optional<int> status = awaitEnd(pid, msLeft(deadline), [](int ms) {
    ::usleep(static_cast<useconds_t>(ms) * 1000);
    return true;
  });
  if (!status) killAndReap(pid);  // still running: -1
  ran.status = status.value_or(-1);
  return ran;
}
