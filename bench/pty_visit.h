// One visit of wallmodule at a pseudo-terminal of 80 x 25, for the
// benchmarks that time a door: started in its board's directory, the wall's
// menu waited for, left with Q (or hung up on), its end waited for.
#pragma once

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// What one visit took.
struct Visit {
  double firstScreenSeconds = -1;
  double leftSeconds = -1;  // when Q was typed or the line hung up
  double wholeSeconds = -1;
  std::size_t firstScreenBytes = 0;
  long peakKiB = -1;
  bool ended = false;  // false: it went silent before its end and was killed
};

// The process's peak resident memory so far (VmHWM: the program's own, from
// its exec on), or -1.
inline long readPeakKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// args[0] is the door program; dir its board's directory. With hangUpAfter
// (seconds) the caller does not type Q: the line hangs up that long after
// the first screen, as a caller's modem does.
inline Visit visitAtPty(const std::filesystem::path& dir, std::vector<std::string> args,
                        double hangUpAfter = -1) {
  using Clock = std::chrono::steady_clock;
  Visit result;
  const std::string& program = args[0];
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  Clock::time_point start = Clock::now();
  pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return result;
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) _exit(126);
    ::setenv("USER", "bench", 1);
    ::setenv("LC_ALL", "C", 1);
    ::execv(program.c_str(), argv.data());
    _exit(127);
  }
  std::string seen;
  bool quitSent = false;
  bool stuck = false;
  for (;;) {
    if (quitSent && hangUpAfter >= 0) {
      // Hung up: the door is gone once nothing holds the line's other end.
      ::close(master);
      master = -1;
      break;
    }
    int wait = 30000;
    if (hangUpAfter >= 0 && result.firstScreenSeconds >= 0) {
      double left = result.firstScreenSeconds + hangUpAfter -
                    std::chrono::duration<double>(Clock::now() - start).count();
      if (left <= 0) {
        result.leftSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        quitSent = true;
        continue;
      }
      wait = static_cast<int>(left * 1000) + 1;
    }
    pollfd p{master, POLLIN, 0};
    int ready = ::poll(&p, 1, wait);
    if (ready == 0 && wait < 30000) continue;
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      stuck = true;  // silent for 30 s, or poll failed: the program may never end
      break;
    }
    // Read while the program runs; it only grows, so the last reading is the peak.
    if (long kib = readPeakKiB(pid); kib > 0) result.peakKiB = kib;
    char buffer[4096];
    ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // EIO: the program is gone
    seen.append(buffer, static_cast<std::size_t>(n));
    if (result.firstScreenSeconds < 0 && seen.find("Quit") != std::string::npos) {
      result.firstScreenSeconds = std::chrono::duration<double>(Clock::now() - start).count();
      result.firstScreenBytes = seen.size();
      if (hangUpAfter < 0) {
        ssize_t w = ::write(master, "q", 1);
        (void)w;
        result.leftSeconds = result.firstScreenSeconds;
        quitSent = true;
      }
    }
  }
  // Hung up on, the program must end by itself: a minute later it is taken
  // as one that never does.
  for (int waited = 0; master < 0 && !stuck; ++waited) {
    int status = 0;
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) break;
    if (waited >= 60000) stuck = true;
    ::usleep(1000);
  }
  // A program that went silent may never end by itself: kill it, then reap it.
  if (stuck) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.ended = !stuck;
  result.wholeSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (master >= 0) ::close(master);
  return result;
}
