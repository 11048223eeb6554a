// The process's console on Windows, under the same interface as on POSIX.
//
// While a guard lives it owns the console: the input and output modes found
// are kept; raw mode turns line input and echo off and VT input on (keys
// arrive as the escape sequences a terminal sends), and output always takes
// VT sequences. The found modes go back on every way out. The console's own
// ways of ending a program (Ctrl-C, Ctrl-Break, closing the window, logoff,
// shutdown) are hang-ups: caught by a control handler, they wake every wait
// on the line (poll returns EINTR) and the program ends the way leaving does.
// There is no self-pipe: hangupWakeFd() is -1.
//
// The code page: the programs speak UTF-8 to a console set to it (65001) and
// CP437 to any other. A console of another code page (850 in much of Europe,
// 1252) would show CP437's lines and boxes as other letters, so the guard
// sets it to 437, for output and for the keys, while it holds the console,
// and gives the found pages back with the modes.
#include <fcntl.h>
#include <io.h>
#include <poll.h>
#include <signal.h>
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "term/terminal_guard.h"

namespace term {
namespace {

struct Restore {
  HANDLE in = INVALID_HANDLE_VALUE;
  HANDLE out = INVALID_HANDLE_VALUE;
  bool haveIn = false;
  bool haveOut = false;
  DWORD foundIn = 0;
  DWORD foundOut = 0;
  DWORD rawIn = 0;
  UINT foundInputPage = 0;
  UINT foundOutputPage = 0;
  bool hangups = false;
  const char* farewell = "";
};
Restore restore;

volatile LONG caughtHangup = 0;

constexpr UINT kCp437 = 437;

void giveBack() {
  if (restore.haveIn) SetConsoleMode(restore.in, restore.foundIn);
  if (restore.haveOut) SetConsoleMode(restore.out, restore.foundOut);
  if (restore.foundOutputPage != 0) SetConsoleOutputCP(restore.foundOutputPage);
  if (restore.foundInputPage != 0) SetConsoleCP(restore.foundInputPage);
  restore.foundOutputPage = 0;
  restore.foundInputPage = 0;
}

BOOL WINAPI onControl(DWORD event) {
  int signo = event == CTRL_C_EVENT ? SIGINT : (event == CTRL_BREAK_EVENT ? SIGQUIT : SIGHUP);
  if (!restore.hangups) return FALSE;
  InterlockedExchange(&caughtHangup, signo);
  InterlockedExchange(&murivex_poll_interrupted, 1);
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    // Windows ends the process when this handler returns: the visit has
    // these seconds to end on its own.
    Sleep(4000);
  }
  return TRUE;
}

HANDLE consoleOf(int fd) {
  if (fd < 0) return INVALID_HANDLE_VALUE;
  return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

}  // namespace

TerminalGuard::TerminalGuard(const GuardOptions& options) {
  restore.in = consoleOf(options.inFd);
  restore.out = consoleOf(options.outFd);
  restore.farewell = options.farewell;
  restore.haveIn =
      restore.in != INVALID_HANDLE_VALUE && GetConsoleMode(restore.in, &restore.foundIn) != 0;
  restore.haveOut =
      restore.out != INVALID_HANDLE_VALUE && GetConsoleMode(restore.out, &restore.foundOut) != 0;
  if (restore.haveIn) {
    DWORD raw = restore.foundIn & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                                      ENABLE_MOUSE_INPUT | ENABLE_WINDOW_INPUT);
    raw |= ENABLE_VIRTUAL_TERMINAL_INPUT;
    // Keys: Ctrl-C is a key like any other. The editor's console keeps it
    // as the console's way to stop.
    if (options.raw == RawMode::kKeys) raw &= ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT);
    restore.rawIn = raw;
  }
  if (restore.haveOut) {
    SetConsoleMode(restore.out, restore.foundOut | ENABLE_PROCESSED_OUTPUT |
                                    ENABLE_VIRTUAL_TERMINAL_PROCESSING |
                                    DISABLE_NEWLINE_AUTO_RETURN);
    UINT output = GetConsoleOutputCP();
    if (output != CP_UTF8 && output != kCp437 && SetConsoleOutputCP(kCp437)) {
      restore.foundOutputPage = output;
    }
    // The keys come in the page the output speaks.
    UINT keys = output == CP_UTF8 ? CP_UTF8 : kCp437;
    UINT input = GetConsoleCP();
    if (input != keys && SetConsoleCP(keys)) restore.foundInputPage = input;
  }
  caughtHangup = 0;
  murivex_poll_interrupted = 0;
  restore.hangups = !options.hangups.empty();
  SetConsoleCtrlHandler(onControl, TRUE);
}

bool TerminalGuard::isTerminal() const {
  return restore.haveIn;
}

void TerminalGuard::setRaw(bool raw) {
  if (!held_ || !restore.haveIn) return;
  SetConsoleMode(restore.in, raw ? restore.rawIn : restore.foundIn);
}

void TerminalGuard::release() {
  if (!held_) return;
  held_ = false;
  giveBack();
  restore.hangups = false;
  SetConsoleCtrlHandler(onControl, FALSE);
}

int hangupSignal() {
  return static_cast<int>(caughtHangup);
}

int hangupWakeFd() {
  return -1;
}

const char* signalName(int signo) {
  switch (signo) {
    case SIGHUP:
      return "the console was closed";
    case SIGINT:
      return "Ctrl-C";
    case SIGQUIT:
      return "Ctrl-Break";
    case SIGTERM:
      return "SIGTERM";
    default:
      return "a signal";
  }
}

void standardStreamsAsBytes() {
  _setmode(0, _O_BINARY);
  _setmode(1, _O_BINARY);
}

void openClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (_get_osfhandle(fd) != -1) continue;
    int opened = ::open("NUL", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      _dup2(opened, fd);
      _close(opened);
    }
  }
}

}  // namespace term
