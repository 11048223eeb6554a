/*
 * Checks what a guard does to the process's signals while it lives and after it is gone.
 * Dispositions belong to the whole process, so the first guard of each test sits in an inner block
 * and the restored state is checked after it. Both tests count on starting from the default
 * dispositions.
 */
#include "term/terminal_guard.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace {

sighandler_t dispositionOf(int signo) {
  struct sigaction now {};
  // With a null new action, sigaction only reports the current one.
  sigaction(signo, nullptr, &now);
  return now.sa_handler;
}

TEST(TerminalGuardTest, AHangUpWakesThePipeInsteadOfEndingTheProcess) {
  {
    term::GuardOptions options;
    options.inFd = -1;
    options.hangups = {SIGHUP, SIGINT};
    term::TerminalGuard guard(options);
    EXPECT_FALSE(guard.isTerminal());
    EXPECT_EQ(term::hangupSignal(), 0);
    pollfd wake{term::hangupWakeFd(), POLLIN, 0};
    EXPECT_EQ(poll(&wake, 1, 0), 0);

    // raise returns only after the handler has run, so the checks below need no waiting.
    raise(SIGINT);  // still here
    EXPECT_EQ(term::hangupSignal(), SIGINT);
    EXPECT_EQ(poll(&wake, 1, 0), 1);
    EXPECT_STREQ(term::signalName(term::hangupSignal()), "SIGINT");
  }
  // Released: every signal as it was, and a new guard starts without the old wake-up.
  EXPECT_EQ(dispositionOf(SIGHUP), SIG_DFL);
  EXPECT_EQ(dispositionOf(SIGINT), SIG_DFL);
  term::GuardOptions options;
  options.inFd = -1;
  options.hangups = {SIGHUP};
  term::TerminalGuard again(options);
  pollfd wake{term::hangupWakeFd(), POLLIN, 0};
  EXPECT_EQ(poll(&wake, 1, 0), 0);
  EXPECT_EQ(term::hangupSignal(), 0);
}

TEST(TerminalGuardTest, AWriteToAReaderThatWentAwayFailsInsteadOfKilling) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // With no reader left, a write raises SIGPIPE, whose default action would end the test process.
  close(fds[0]);
  {
    term::GuardOptions options;
    options.inFd = -1;
    term::TerminalGuard guard(options);
    errno = 0;
    EXPECT_EQ(write(fds[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    EXPECT_EQ(dispositionOf(SIGXFSZ), SIG_IGN);
  }
  close(fds[1]);
  EXPECT_EQ(dispositionOf(SIGPIPE), SIG_DFL);
  EXPECT_EQ(dispositionOf(SIGXFSZ), SIG_DFL);
}

}  // namespace
