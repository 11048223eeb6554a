// The guard on a real Windows console: the code page the programs speak is
// set while the guard holds the console, and the found pages and modes come
// back when it lets go. It needs a console: the Windows stage runs it at a
// pseudo-terminal, which Wine gives the program as its console.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include "term/terminal_guard.h"

namespace {

class ConsoleGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    in_ = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    out_ = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD mode = 0;
    if (in_ == INVALID_HANDLE_VALUE || out_ == INVALID_HANDLE_VALUE ||
        GetConsoleMode(out_, &mode) == 0) {
      GTEST_SKIP() << "no console: run it at a terminal";
    }
    inFd_ = _open_osfhandle(reinterpret_cast<intptr_t>(in_), _O_RDWR);
    outFd_ = _open_osfhandle(reinterpret_cast<intptr_t>(out_), _O_RDWR);
    foundOutput_ = GetConsoleOutputCP();
    foundInput_ = GetConsoleCP();
  }
  void TearDown() override {
    if (foundOutput_ != 0) SetConsoleOutputCP(foundOutput_);
    if (foundInput_ != 0) SetConsoleCP(foundInput_);
    if (inFd_ >= 0) _close(inFd_);
    if (outFd_ >= 0) _close(outFd_);
  }

  HANDLE in_ = INVALID_HANDLE_VALUE;
  HANDLE out_ = INVALID_HANDLE_VALUE;
  int inFd_ = -1;
  int outFd_ = -1;
  UINT foundOutput_ = 0;
  UINT foundInput_ = 0;
};

TEST_F(ConsoleGuardTest, SpeaksCp437OrUtf8AndGivesThePagesBack) {
  struct Case {
    UINT output, input;          // the console's pages as found
    UINT heldOutput, heldInput;  // while the guard holds it
  } cases[] = {
      {850, 850, 437, 437},
      {1252, 437, 437, 437},
      {437, 437, 437, 437},
      {CP_UTF8, CP_UTF8, CP_UTF8, CP_UTF8},
      {CP_UTF8, 850, CP_UTF8, CP_UTF8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "found " << c.output << "/" << c.input);
    ASSERT_TRUE(SetConsoleOutputCP(c.output));
    ASSERT_TRUE(SetConsoleCP(c.input));
    DWORD foundMode = 0;
    ASSERT_TRUE(GetConsoleMode(out_, &foundMode));
    {
      term::GuardOptions options;
      options.inFd = inFd_;
      options.outFd = outFd_;
      term::TerminalGuard guard(options);
      EXPECT_EQ(GetConsoleOutputCP(), c.heldOutput);
      EXPECT_EQ(GetConsoleCP(), c.heldInput);
      DWORD mode = 0;
      ASSERT_TRUE(GetConsoleMode(out_, &mode));
      EXPECT_NE(mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING, 0u);
    }
    EXPECT_EQ(GetConsoleOutputCP(), c.output);
    EXPECT_EQ(GetConsoleCP(), c.input);
    DWORD mode = 0;
    ASSERT_TRUE(GetConsoleMode(out_, &mode));
    EXPECT_EQ(mode, foundMode);
  }
}

}  // namespace
