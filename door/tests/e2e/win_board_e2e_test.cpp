// The wall on Windows as a Windows board runs it: the stand-in board
// (win_board.exe, under Wine) listens on 127.0.0.1, a caller here calls it,
// and the board starts wallmodule.exe on the caller's inherited socket, then
// writes its own line on that socket once the door has ended.
//
// The Windows build is the directory MURIVEX_WINDOWS_BUILD names;
// scripts/windows-test sets it after that build, with
// MURIVEX_WINDOWS_REQUIRED=1, so that a missing piece fails there. Run
// elsewhere without the Windows build or Wine, the tests are skipped.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testing/child_process.h"
#include "testing/record_images.h"
#include "testing/scratch_dir.h"
#include "testing/telnet_peer.h"

namespace door {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Wine takes a while to start a Windows program, the first time above all.
constexpr int kWineStartMs = 60000;

fs::path windowsBuild() {
  const char* dir = std::getenv("MURIVEX_WINDOWS_BUILD");
  return dir != nullptr ? fs::path(dir) : fs::path();
}

bool onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "";
  for (std::size_t at = 0; at <= dirs.size();) {
    std::size_t end = std::min(dirs.find(':', at), dirs.size());
    if (::access((dirs.substr(at, end - at) + "/" + program).c_str(), X_OK) == 0) return true;
    at = end + 1;
  }
  return false;
}

// What keeps these tests from running here; empty when nothing does.
std::string whatIsMissing() {
  fs::path build = windowsBuild();
  if (build.empty()) return "MURIVEX_WINDOWS_BUILD names no Windows build (scripts/windows-test)";
  for (const char* exe : {"module/wallmodule.exe", "win_board.exe"}) {
    if (!fs::exists(build / exe)) return "no " + (build / exe).string();
  }
  if (!onPath("wine")) return "no wine on PATH";
  return {};
}

// A Linux path as Wine's Z: drive shows it.
std::string windowsPath(const fs::path& path) {
  std::string shown = "Z:" + path.string();
  std::replace(shown.begin(), shown.end(), '/', '\\');
  return shown;
}

// The stand-in board under Wine, its report lines read as they come.
class StandInBoard {
 public:
  StandInBoard(const fs::path& dir, int nodes) {
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("no pipe");
    std::string door = "\"" + windowsPath(dir / "WALL") + "\" --dropfile=%D\\DOOR32.SYS -- 100";
    std::vector<std::string> argv = {"wine", (windowsBuild() / "win_board.exe").string(),
                                     std::to_string(nodes), windowsPath(dir), door};
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::close(out[0]);
      ::close(out[1]);
      ::setenv("WINEDEBUG", "-all", 1);
      ::setenv("WINEPREFIX", (windowsBuild() / "wine").c_str(), 1);
      ::setenv("TZ", "UTC", 1);
      std::vector<char*> args;
      for (auto& a : argv) args.push_back(a.data());
      args.push_back(nullptr);
      ::execvp("wine", args.data());
      _exit(127);
    }
    ::close(out[1]);
    out_ = out[0];
  }
  ~StandInBoard() {
    if (!reaped_) killAndReap(pid_);
    ::close(out_);
  }

  // The next report line that begins with `start`, or nothing by the deadline.
  std::optional<std::string> waitForLine(const std::string& start, int timeoutMs) {
    auto deadline = ChildClock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      std::size_t end;
      while ((end = pending_.find('\n')) != std::string::npos) {
        std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines_ += line + "\n";
        if (line.rfind(start, 0) == 0) return line;
      }
      if (msLeft(deadline) == 0) return std::nullopt;
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, std::min(msLeft(deadline), 50)) != 1) continue;
      char buffer[512];
      ssize_t n = ::read(out_, buffer, sizeof buffer);
      if (n <= 0) return std::nullopt;
      pending_.append(buffer, static_cast<std::size_t>(n));
    }
  }
  int port() {
    std::optional<std::string> line = waitForLine("listening on ", kWineStartMs);
    return line ? std::atoi(line->c_str() + 13) : -1;
  }
  int waitExit(int timeoutMs) {
    std::optional<int> status = awaitEnd(pid_, timeoutMs, [](int ms) {
      ::usleep(static_cast<useconds_t>(ms) * 1000);
      return false;
    });
    reaped_ = status.has_value();
    return status.value_or(-1);
  }
  const std::string& lines() const { return lines_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool reaped_ = false;
  std::string pending_;
  std::string lines_;
};

std::string crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

const std::string kFirstLine = wallRecord("first line on the wall", "Alice", 1700000000, 0);

class WinBoardE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string missing = whatIsMissing();
    if (!missing.empty()) {
      const char* required = std::getenv("MURIVEX_WINDOWS_REQUIRED");
      if (required != nullptr && std::string(required) == "1") FAIL() << missing;
      GTEST_SKIP() << missing;
    }
    fs::copy_file(windowsBuild() / "module/wallmodule.exe", dir / "WALL.exe");
    makeWall(dir);
  }
  static void makeWall(const fs::path& at) {
    std::ofstream(at / "WALL.DEF", std::ios::binary)
        << templateRecord({0x0E}, false) << templateRecord({0x0C}, false);
    std::ofstream(at / "WALL.DAT", std::ios::binary) << kFirstLine;
  }

  // Adds a line at the menu, up to the template chooser.
  static void typeUpToTheChooser(TelnetPeer& caller, const std::string& text,
                                 const std::string& signature) {
    caller.type("a");
    ASSERT_TRUE(caller.waitForText("Line: ")) << caller.screenText();
    caller.type(text + "\r\n");
    ASSERT_TRUE(caller.waitForText("Signature (")) << caller.screenText();
    caller.type(signature + "\r\n");
    ASSERT_TRUE(caller.waitForText("Select a color template:")) << caller.screenText();
  }

  ScratchDir scratch_{"murivex-winboard"};
  const fs::path& dir = scratch_.path();
};

TEST_F(WinBoardE2eTest, AVisitOnTheSocketTheBoardLendsAndTheBoardsLineAfterIt) {
  StandInBoard board(dir, 1);
  int port = board.port();
  ASSERT_GT(port, 0) << board.lines();
  TelnetPeer caller(port);
  ASSERT_TRUE(caller.waitForText("[Q/Enter] Quit", kWineStartMs)) << caller.screenText();
  EXPECT_EQ(caller.willsSeen(), (std::vector<unsigned char>{1, 3}));  // ECHO, SGA
  EXPECT_TRUE(caller.dosSeen().empty());

  // The same wall as the Linux door draws it for the same caller, cell for
  // cell, in character and colour.
  ScratchDir linux("murivex-winboard-linux");
  fs::create_symlink(WALLMODULE, linux.path() / "WALL");
  makeWall(linux.path());
  std::ofstream(linux.path() / "DOOR32.SYS", std::ios::binary)
      << crlf({"2", std::to_string(TelnetPeer::kDoorSocket), "115200", "Stand-in Windows board",
               "1", "Caller 1", "Zapper", "250", "45", "1", "1"});
  TelnetPeer onLinux({(linux.path() / "WALL").string(),
                      "--dropfile=" + (linux.path() / "DOOR32.SYS").string(), "--", "100"},
                     linux.path().string(), {"TZ=UTC"});
  ASSERT_TRUE(onLinux.waitForText("[Q/Enter] Quit")) << onLinux.screenText();
  for (int row = 1; row <= TelnetPeer::kRows; ++row) {
    for (int column = 1; column <= TelnetPeer::kColumns; ++column) {
      VTermPcCell windows = caller.cell(column, row);
      VTermPcCell expected = onLinux.cell(column, row);
      ASSERT_TRUE(windows.ch == expected.ch && windows.attribute == expected.attribute)
          << "column " << column << ", row " << row << ":\n"
          << caller.screenText() << "on Linux:\n"
          << onLinux.screenText();
    }
  }

  std::time_t before = std::time(nullptr);
  typeUpToTheChooser(caller, "from a Windows board", "Win");
  caller.type("2\r\n");
  ASSERT_TRUE(caller.waitForText("1. from a Windows board")) << caller.screenText();
  ASSERT_TRUE(caller.waitForText("[Q/Enter] Quit"));
  caller.type("q");
  EXPECT_TRUE(
      caller.waitForText("Back at the stand-in board, node 1: the door ended with status 0."))
      << caller.screenText();
  EXPECT_TRUE(caller.waitForClose()) << "the board hangs up after its line";
  EXPECT_EQ(board.waitForLine("node 1 ended", 10000),
            "node 1 ended with status 0; the board's line was sent")
      << board.lines();
  EXPECT_EQ(board.waitExit(10000), 0) << board.lines();

  // The file as the Linux door writes it, byte for byte, at the time of the visit.
  std::string wall = readFile(dir / "WALL.DAT");
  ASSERT_EQ(wall.size(), 224u);
  uint32_t when = 0;
  for (int i = 3; i >= 0; --i) when = (when << 8) | static_cast<unsigned char>(wall[219 + i]);
  EXPECT_GE(when + 1, static_cast<uint32_t>(before));
  EXPECT_LE(when, static_cast<uint32_t>(std::time(nullptr)));
  EXPECT_EQ(wall, kFirstLine + wallRecord("from a Windows board", "Win", when, 1));
  EXPECT_EQ(readFile(dir / "node1/door.out"), "") << "the caller is on the socket alone";
  std::string log = readFile(dir / "murivex1.log");
  EXPECT_NE(log.find("; telnet on socket "), std::string::npos) << log;
  EXPECT_NE(log.find("Zapper left Murivex"), std::string::npos) << log;
}

TEST_F(WinBoardE2eTest, AHangUpEndsTheDoorAtOnce) {
  StandInBoard board(dir, 1);
  int port = board.port();
  ASSERT_GT(port, 0) << board.lines();
  TelnetPeer caller(port);
  ASSERT_TRUE(caller.waitForText("[Q/Enter] Quit", kWineStartMs)) << caller.screenText();
  caller.type("a");
  ASSERT_TRUE(caller.waitForText("Line: ")) << caller.screenText();
  caller.type("typed but never ended");
  ASSERT_TRUE(caller.waitForText("never ended"));

  auto hungUp = Clock::now();
  caller.hangUp();
  std::optional<std::string> ended = board.waitForLine("node 1 ended", 10000);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - hungUp).count();
  // Ended by the hang-up, not by a limit (the idle limit is minutes away):
  // the log says so below. How soon is a figure, not a pass mark.
  ASSERT_TRUE(ended) << board.lines();
  RecordProperty("hang_up_to_end_ms", static_cast<int>(ms));
  std::printf("the door ended %lld ms after the hang-up\n", static_cast<long long>(ms));
  EXPECT_EQ(ended->rfind("node 1 ended with status 0;", 0), 0u) << *ended;
  board.waitExit(10000);

  EXPECT_EQ(readFile(dir / "WALL.DAT"), kFirstLine) << "nothing half-typed is saved";
  EXPECT_FALSE(fs::exists(dir / "USERDOES.1"));
  std::string log = readFile(dir / "murivex1.log");
  EXPECT_NE(log.find("caller lost: the connection was closed"), std::string::npos) << log;
}

TEST_F(WinBoardE2eTest, TwoDoorsAddLinesAtTheSameMomentAndNoneIsLost) {
  StandInBoard board(dir, 2);
  int port = board.port();
  ASSERT_GT(port, 0) << board.lines();
  TelnetPeer first(port);
  TelnetPeer second(port);
  for (TelnetPeer* caller : {&first, &second}) {
    ASSERT_TRUE(caller->waitForText("[Q/Enter] Quit", kWineStartMs)) << caller->screenText();
  }
  typeUpToTheChooser(first, "the first node's line", "One");
  typeUpToTheChooser(second, "the second node's line", "Two");
  first.type("1\r\n");
  second.type("2\r\n");
  for (TelnetPeer* caller : {&first, &second}) {
    ASSERT_TRUE(caller->waitForText("[Q/Enter] Quit")) << caller->screenText();
    caller->type("q");
    EXPECT_TRUE(caller->waitForClose(10000));
  }
  EXPECT_EQ(board.waitExit(10000), 0) << board.lines();

  std::string wall = readFile(dir / "WALL.DAT");
  ASSERT_EQ(wall.size(), 3 * 112u);
  std::vector<std::string> texts;
  EXPECT_EQ(wall.substr(0, 112), kFirstLine);
  for (int i = 1; i <= 2; ++i) texts.push_back(wall.substr(i * 112, 22).c_str());
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{"the first node's line", "the second node's line"}));
}

}  // namespace

}  // namespace door
