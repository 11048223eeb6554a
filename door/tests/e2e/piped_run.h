// A door run with its standard input, output and error on pipes of its own
// (or closed), as a BBS's or a sysop's script may start it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "testing/child_process.h"

struct PipedRun {
  int status = -1;  // the exit status, 128 + the signal's number when one ended it
  std::string out;
  std::string err;
};

struct PipedOptions {
  std::string keys;          // standard input: these bytes, then its end
  bool closeInput = false;   // standard input closed instead
  bool closeOutput = false;  // standard output closed instead
  int timeoutMs = 10000;     // then the door is killed and the status is -1
  // Standard error on a terminal of its own (a pseudo-terminal), as when a
  // sysop starts the door from a shell with its output sent elsewhere.
  bool errorAtTerminal = false;
};

inline PipedRun runPiped(const std::vector<std::string>& argv, const std::filesystem::path& cwd,
                         const PipedOptions& options = {}) {
  int in[2];
  int out[2];
  int err[2];
  if (pipe(in) != 0 || pipe(out) != 0) return {};
  if (options.errorAtTerminal) {
    // err[0] the terminal's master, err[1] its side for the door.
    err[0] = posix_openpt(O_RDWR | O_NOCTTY);
    if (err[0] < 0 || grantpt(err[0]) != 0 || unlockpt(err[0]) != 0) return {};
    err[1] = open(ptsname(err[0]), O_RDWR | O_NOCTTY);
    if (err[1] < 0) return {};
  } else if (pipe(err) != 0) {
    return {};
  }
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    if (options.closeInput) close(STDIN_FILENO);
    if (options.closeOutput) close(STDOUT_FILENO);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // Few bytes: the pipe takes them whole.
  if (!options.keys.empty()) {
    ssize_t ignored = write(in[1], options.keys.data(), options.keys.size());
    (void)ignored;
  }
  close(in[1]);
  PipedRun ran;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* texts[2] = {&ran.out, &ran.err};
  auto deadline = ChildClock::now() + std::chrono::milliseconds(options.timeoutMs);
  int open = 2;
  while (open > 0 && msLeft(deadline) > 0) {
    if (poll(fds, 2, msLeft(deadline)) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        texts[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (const auto& p : fds) {
    if (p.fd >= 0) close(p.fd);
  }
  std::optional<int> status = awaitEnd(pid, msLeft(deadline), [](int ms) {
    usleep(static_cast<useconds_t>(ms) * 1000);
    return true;
  });
  if (!status) killAndReap(pid);  // still running: -1
  ran.status = status.value_or(-1);
  return ran;
}
