// The virtual-screen host: an 80 x 25 grid of cells that the module draws on,
// with typed keys played from a script, for tests that see what a caller sees.
//
// It applies colour codes, tabs, clipping and line editing through the same
// host kit as the terminal host, so a screen proven here is the screen a
// terminal shows. Pauses are recorded, not slept; hostExit ends run(). The
// host builds each visit's context from its own members, so a test sets
// nothing outside the host it made.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "host/host_kit.h"
#include "term/keys.h"

namespace vhost {

class VirtualHost : public host::Host {
 public:
  struct Cell {
    uint8_t ch = ' ';
    uint8_t attribute = 0x07;
    bool operator==(const Cell&) const = default;
  };
  VirtualHost();
  ~VirtualHost() override;

  // ---- the session ----------------------------------------------------------
  // The caller's record and the host data that run() hands the module.
  host::UserRecord user{};
  std::string systemDirectory = ".";
  int16_t node = 1;
  int32_t lineSpeed = 115200;

  // A context on this host of the data above, for a test that calls the
  // module's pieces itself.
  host::HostContext context() {
    return host::HostContext{*this, user, node, systemDirectory, lineSpeed};
  }
  // Calls the module's main with a fresh context() and these arguments
  // (args[0] is argv[0]) and returns when it returns or ends through hostExit.
  void run(host::ModuleMain moduleMain, const std::vector<std::string>& args);
  bool exitedThroughHost() const { return exited_; }
  // True when the module waited for a key after the script had run out.
  bool scriptRanOut() const { return ranOut_; }
  // Keys typed for the last visit that it never read.
  std::size_t unreadKeys() const { return unread_; }

  // ---- scripted typing ------------------------------------------------------
  // Bytes as a terminal would send them: escape sequences are keys of their own.
  void type(std::string_view keys);
  // A line and Enter.
  void typeLine(std::string_view line);
  // The caller is gone once the keys typed so far are read: the next wait
  // throws HostCallerGone, as a hung-up line does.
  void hangUp();

  // ---- what the caller sees -------------------------------------------------
  const Cell& cell(int column, int row) const;
  // length cells from column on, as CP437 bytes.
  std::string text(int column, int row, int length) const;
  // The whole row, trailing blanks trimmed.
  std::string rowText(int row) const;
  int cursorColumn() const { return cursor_.column; }
  int cursorRow() const { return cursor_.row; }
  uint8_t currentColor() const { return color_; }
  int clearCount() const { return clears_; }

  const std::vector<std::string>& logLines() const { return log_; }
  const std::vector<int32_t>& pauses() const { return pauses_; }
  // Called at every pause, before it is recorded, to look at the screen mid-effect.
  std::function<void(const VirtualHost&, int32_t)> onPause;
  // Called whenever the module waits for a key or a line, to look at the
  // world between two caller actions.
  std::function<void(const VirtualHost&)> onWait;
  // Called with every line the module logs, once it is recorded: to act at
  // the moment the module says it did something.
  std::function<void(const std::string&)> onLog;

  // ---- Host -----------------------------------------------------------------
  void print(const char* text, std::size_t length) override;
  void putString(const char* text) override;
  void putChar(char c) override;
  void setColor(uint8_t attribute) override;
  void gotoXY(int16_t column, int16_t row) override;
  void clearEol() override;
  char waitKey(const char* keys) override;
  void input(char* buffer, uint16_t limit, int mode) override;
  void log(int level, const char* line) override;
  void pause(int32_t milliseconds) override;
  int exit() override;
  // Gone once every key typed before hangUp() is read.
  bool callerGone() override { return next_ >= hangUpAt_; }

 private:
  // False when the cell was dropped: on row 25 nothing goes into column 80 or beyond.
  bool writeCell(uint8_t ch);
  // hostInput's Backspace on the screen.
  void eraseBack();
  term::Key nextKey();
  void clearScreen();

  Cell cells_[templates::kScreenRows][templates::kScreenColumns];
  templates::ScreenCursor cursor_;
  uint8_t color_ = 0x07;
  int clears_ = 0;
  std::string pending_;
  std::size_t next_ = 0;
  term::KeyDecoder decoder_{false};  // a CP437 line's
  std::size_t hangUpAt_ = std::string::npos;
  std::vector<std::string> log_;
  std::vector<int32_t> pauses_;
  bool exited_ = false;
  bool ranOut_ = false;
  std::size_t unread_ = 0;
};

}  // namespace vhost
