#include "term/terminal_guard.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace term {
namespace {

// Every signal whose default ends the process and that a program can catch.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGALRM, SIGUSR1,
                                  SIGUSR2, SIGABRT, SIGSEGV, SIGBUS,    SIGFPE,  SIGILL,
                                  SIGXCPU, SIGSYS,  SIGTRAP, SIGVTALRM, SIGPROF, SIGPWR};
constexpr int kSignalSlots = 65;  // signal numbers below this, real-time ones included

// What the handlers need, in plain data.
struct Restore {
  volatile sig_atomic_t armed = 0;  // the terminal is to be given back
  volatile sig_atomic_t raw = 0;    // raw mode is on (taken again after a stop)
  int inFd = -1;
  int outFd = -1;
  bool haveMode = false;
  termios found{};
  termios rawMode{};
  const char* farewell = "";
  std::size_t farewellLength = 0;
};
Restore restore;

volatile sig_atomic_t caughtHangup = 0;
int wakeRead = -1;
int wakeWrite = -1;

// What each signal did before the guard, put back on release.
struct sigaction previous[kSignalSlots];
bool changed[kSignalSlots];

void giveBack() {
  if (!restore.armed) return;
  restore.armed = 0;
  // Async-signal-safe only: output not yet written is lost, the terminal is not.
  if (restore.farewellLength > 0) {
    ssize_t ignored = ::write(restore.outFd, restore.farewell, restore.farewellLength);
    (void)ignored;
  }
  if (restore.haveMode) ::tcsetattr(restore.inFd, TCSANOW, &restore.found);
}

void onEndingSignal(int signo) {
  giveBack();
  ::signal(signo, SIG_DFL);
  ::raise(signo);  // delivered once the handler returns
}

void onHangup(int signo) {
  int saved = errno;
  caughtHangup = signo;
  char byte = 1;
  ssize_t ignored = ::write(wakeWrite, &byte, 1);
  (void)ignored;
  errno = saved;
}

void onSuspend(int) {
  int saved = errno;
  if (restore.haveMode) ::tcsetattr(restore.inFd, TCSANOW, &restore.found);
  ::signal(SIGTSTP, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(SIGTSTP);  // stopped here until continued
  ::sigprocmask(SIG_BLOCK, &set, nullptr);
  ::signal(SIGTSTP, onSuspend);
  if (restore.haveMode && restore.raw) ::tcsetattr(restore.inFd, TCSANOW, &restore.rawMode);
  errno = saved;
}

void take(int signo, void (*handler)(int), int flags = 0) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  ::sigaction(signo, &action, &previous[signo]);
  changed[signo] = true;
}

bool ignoredByParent(int signo) {
  struct sigaction now {};
  ::sigaction(signo, nullptr, &now);
  return now.sa_handler == SIG_IGN;
}

bool makeWakePipe() {
  if (wakeRead < 0) {
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return false;
    wakeRead = fds[0];
    wakeWrite = fds[1];
  }
  // A wake-up left from an earlier guard of this process would wake every wait.
  char stale[16];
  while (::read(wakeRead, stale, sizeof stale) > 0) {
  }
  caughtHangup = 0;
  return true;
}

}  // namespace

TerminalGuard::TerminalGuard(const GuardOptions& options) {
  std::fill(std::begin(changed), std::end(changed), false);
  restore.inFd = options.inFd;
  restore.outFd = options.outFd;
  restore.farewell = options.farewell;
  restore.farewellLength = std::strlen(options.farewell);
  restore.raw = 0;
  restore.haveMode = options.inFd >= 0 && ::isatty(options.inFd) == 1 &&
                     ::tcgetattr(options.inFd, &restore.found) == 0;
  if (restore.haveMode) {
    termios raw = restore.found;
    if (options.raw == RawMode::kKeys) {
      ::cfmakeraw(&raw);
    } else {
      raw.c_iflag |= ICRNL;
      raw.c_iflag &= ~static_cast<tcflag_t>(INLCR | IGNCR | IXON | ISTRIP);
      raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
      raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    }
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    restore.rawMode = raw;
  }

  // No SA_RESTART on a hang-up: a read or a write blocked on a line that
  // nobody reads returns when one comes.
  if (!options.hangups.empty() && makeWakePipe()) {
    for (int signo : options.hangups) take(signo, onHangup);
  }
  for (int signo : kEndingSignals) {
    if (changed[signo] || ignoredByParent(signo)) continue;
    take(signo, onEndingSignal);
  }
  take(SIGPIPE, SIG_IGN);
  take(SIGXFSZ, SIG_IGN);
  if (options.suspend && !ignoredByParent(SIGTSTP)) take(SIGTSTP, onSuspend);
  restore.armed = 1;
}

bool TerminalGuard::isTerminal() const {
  return restore.haveMode;
}

void TerminalGuard::setRaw(bool raw) {
  if (!held_ || !restore.haveMode) return;
  restore.raw = raw ? 1 : 0;
  ::tcsetattr(restore.inFd, TCSADRAIN, raw ? &restore.rawMode : &restore.found);
}

void TerminalGuard::release() {
  if (!held_) return;
  held_ = false;
  restore.armed = 0;
  restore.raw = 0;
  if (restore.haveMode) ::tcsetattr(restore.inFd, TCSANOW, &restore.found);
  for (int signo = 1; signo < kSignalSlots; ++signo) {
    if (changed[signo]) ::sigaction(signo, &previous[signo], nullptr);
    changed[signo] = false;
  }
}

int hangupSignal() {
  return caughtHangup;
}

int hangupWakeFd() {
  return wakeRead;
}

const char* signalName(int signo) {
  switch (signo) {
    case SIGHUP:
      return "SIGHUP";
    case SIGINT:
      return "SIGINT";
    case SIGQUIT:
      return "SIGQUIT";
    case SIGTERM:
      return "SIGTERM";
    default:
      return "a signal";
  }
}

void standardStreamsAsBytes() {}

void openClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() takes the lowest free descriptor: this one.
    int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

}  // namespace term
