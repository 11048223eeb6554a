// A stand-in for a BBS that runs a door on a pseudo-terminal of its own and
// carries the bytes between it and the caller, the way the bridging boards do:
//
//   bbs_bridge crlf -- DOOR ARGS...    the caller on standard input and output;
//                                      every LF of the door's output becomes
//                                      CR LF (ENiGMA's terminal writer does this)
//   bbs_bridge raw -- DOOR ARGS...     the caller on a telnet socket, descriptor
//                                      10; the door's output goes onto it as it
//                                      is, 0xFF not doubled (Synchronet's standard
//                                      I/O doors), and the caller's telnet is
//                                      taken off the keys (IAC IAC is 0xFF,
//                                      commands and subnegotiations dropped)
//
// It ends with the door's exit status once the door has ended and its output
// is passed on; a caller who hangs up closes the door's terminal.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kCallerSocket = 10;

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The caller's telnet taken off the keys, byte by byte across reads.
class TelnetKeys {
 public:
  void feed(std::string_view in, std::string& out) {
    for (char c : in) {
      auto b = static_cast<unsigned char>(c);
      switch (state_) {
        case State::kData:
          if (b == 0xFF) {
            state_ = State::kIac;
          } else {
            out += c;
          }
          break;
        case State::kIac:
          if (b == 0xFF) {
            out += c;
            state_ = State::kData;
          } else if (b >= 251 && b <= 254) {
            state_ = State::kOption;
          } else {
            state_ = b == 250 ? State::kSub : State::kData;
          }
          break;
        case State::kOption:
          state_ = State::kData;
          break;
        case State::kSub:
          if (b == 0xFF) state_ = State::kSubIac;
          break;
        case State::kSubIac:
          state_ = b == 240 ? State::kData : State::kSub;
          break;
      }
    }
  }

 private:
  enum class State { kData, kIac, kOption, kSub, kSubIac };
  State state_ = State::kData;
};

int usage() {
  std::fprintf(stderr, "usage: bbs_bridge crlf|raw -- DOOR [ARGS...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || std::strcmp(argv[2], "--") != 0) return usage();
  const bool crlf = std::strcmp(argv[1], "crlf") == 0;
  if (!crlf && std::strcmp(argv[1], "raw") != 0) return usage();
  const int callerIn = crlf ? STDIN_FILENO : kCallerSocket;
  const int callerOut = crlf ? STDOUT_FILENO : kCallerSocket;

  termios saved{};
  bool callerTty = ::isatty(callerIn) == 1 && ::tcgetattr(callerIn, &saved) == 0;
  if (callerTty) {
    // The caller's line carries bytes as they are: what changes them is this
    // bridge's doing alone.
    termios raw = saved;
    ::cfmakeraw(&raw);
    ::tcsetattr(callerIn, TCSANOW, &raw);
  }

  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int door = -1;
  pid_t pid = ::forkpty(&door, nullptr, nullptr, &size);
  if (pid < 0) {
    std::perror("bbs_bridge: forkpty");
    return 1;
  }
  if (pid == 0) {
    if (!crlf) ::close(kCallerSocket);
    ::execvp(argv[3], argv + 3);
    std::perror(argv[3]);
    _exit(127);
  }

  TelnetKeys telnet;
  bool callerThere = true;
  for (;;) {
    pollfd fds[2] = {{door, POLLIN, 0}, {callerIn, POLLIN, 0}};
    int ready = ::poll(fds, callerThere ? 2 : 1, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    char buffer[4096];
    if (fds[0].revents != 0) {
      ssize_t n = ::read(door, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // the door has ended (EIO once its side is closed)
      std::string out;
      for (ssize_t i = 0; i < n; ++i) {
        if (crlf && buffer[i] == '\n') out += '\r';
        out += buffer[i];
      }
      if (callerThere && !writeAll(callerOut, out)) callerThere = false;
    }
    if (callerThere && fds[1].revents != 0) {
      ssize_t n = ::read(callerIn, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // The caller hung up: the door's terminal goes too.
        callerThere = false;
        break;
      }
      std::string keys;
      if (crlf) {
        keys.assign(buffer, static_cast<std::size_t>(n));
      } else {
        telnet.feed(std::string_view(buffer, static_cast<std::size_t>(n)), keys);
      }
      writeAll(door, keys);
    }
  }
  ::close(door);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (callerTty) ::tcsetattr(callerIn, TCSANOW, &saved);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
