// A wall module visit on the virtual screen, with its data files in a fresh
// temporary directory.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "board/wall_entry.h"
#include "host/virtual/virtual_host.h"
#include "module/main_flow.h"
#include "templates/color_template.h"
#include "testing/record_images.h"
#include "testing/scratch_dir.h"

namespace wall {

// ---- records and files ----

inline templates::ColorTemplate makeTemplate(std::initializer_list<uint8_t> colors,
                                             uint8_t restart = 0) {
  templates::ColorTemplate t{};
  t.count = static_cast<int8_t>(colors.size());
  t.restart = restart;
  int i = 0;
  for (uint8_t c : colors) t.colors[i++] = c;
  return t;
}

inline board::WallEntry makeEntry(const std::string& text, const std::string& author = "Someone",
                                  std::time_t when = 826621500 /* 1996-03-12 09:05 UTC */,
                                  int8_t templateIndex = 0) {
  board::WallEntry e{};
  text.copy(e.text, sizeof e.text - 1);
  author.copy(e.author, sizeof e.author - 1);
  board::setEntryTime(e, when);
  e.templateIndex = templateIndex;
  return e;
}

inline std::string bytesOf(const void* data, std::size_t size) {
  return std::string(static_cast<const char*>(data), size);
}

template <class T>
inline std::string bytesOf(const std::vector<T>& records) {
  return bytesOf(records.data(), records.size() * sizeof(T));
}

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// ---- what the caller sees ----

// The command menu as the prompt row shows it.
inline const std::string kWallMenu =
    " [A] Add your line   [D] Delete a line   [R] Redraw screen   [Q/Enter] Quit";

// The prompt row and the bottom row, apart: a message that stands alone on the
// prompt row leaves the bottom row empty.
inline std::string promptRowAndBelow(const vhost::VirtualHost& h) {
  return h.rowText(24) + "|" + h.rowText(25);
}

// Has host call look at the nth time it waits for a key or a line, counted
// from now; the other waits pass unseen.
template <class Look>
void atWait(vhost::VirtualHost& host, int n, Look look) {
  host.onWait = [n, look, waits = 0](const vhost::VirtualHost& h) mutable {
    if (++waits == n) look(h);
  };
}

class WallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    host.systemDirectory = dir;
  }
  std::string modulePath() const { return dir + "/WALL"; }
  std::string wallPath() const { return modulePath() + ".DAT"; }
  std::string templatePath() const { return modulePath() + ".DEF"; }

  void writeTemplates(const std::vector<templates::ColorTemplate>& templates) {
    writeFile(templatePath(), bytesOf(templates));
  }
  void writeWall(const std::vector<board::WallEntry>& entries) {
    writeFile(wallPath(), bytesOf(entries));
  }

  // The records of the wall file as it is now.
  std::vector<board::WallEntry> wallOnDisk() const {
    std::string bytes = readFile(wallPath());
    std::vector<board::WallEntry> out(bytes.size() / sizeof(board::WallEntry));
    if (!out.empty())
      bytes.copy(reinterpret_cast<char*>(out.data()), out.size() * sizeof(board::WallEntry));
    return out;
  }

  // One visit with the given arguments behind argv[0]. The visit must not wait
  // for a key the script does not have, must reach the command loop (a
  // module that ends at start-up never shows the screens a test looks at),
  // and must reach every wait the test looks at.
  void visit(std::vector<std::string> arguments = {}) {
    runVisit(std::move(arguments));
    ASSERT_FALSE(host.exitedThroughHost())
        << "the module ended at start-up: " << host.rowText(1) << host.rowText(2);
    ASSERT_GE(waitsReached_, std::max(waitsLookedAt_, host.onWait ? 1 : 0))
        << "the module never reached a wait the test looks at";
  }
  // A visit that must end at start-up, through hostExit.
  void visitEndingAtStart(std::vector<std::string> arguments = {}) {
    runVisit(std::move(arguments));
    ASSERT_TRUE(host.exitedThroughHost()) << "the module did not end at start-up";
  }
  // Looks at the screen at the nth wait of the next visit; the visit fails
  // when it never gets there.
  template <class Look>
  void lookAtWait(int n, Look look) {
    atWait(host, n, look);
    waitsLookedAt_ = n;
  }

  // The texts of rows first..last, for whole-screen comparisons.
  std::vector<std::string> rows(int first = 1, int last = 25) const {
    std::vector<std::string> out;
    for (int r = first; r <= last; ++r) out.push_back(host.rowText(r));
    return out;
  }

  ScratchDir scratch_{"murivex-wall"};
  // The module's main that visit() runs.
  host::ModuleMain moduleEntry = moduleMain;
  int waitsReached_ = 0;
  int waitsLookedAt_ = 0;

 private:
  void runVisit(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), modulePath());
    waitsReached_ = 0;
    auto look = host.onWait;
    host.onWait = [this, look](const vhost::VirtualHost& h) {
      ++waitsReached_;
      if (look) look(h);
    };
    host.run(moduleEntry, arguments);
    host.onWait = look;
    ASSERT_FALSE(host.scriptRanOut()) << "the module waited for more keys than the test typed";
  }

 protected:
  std::string dir = scratch_.path().string();
  vhost::VirtualHost host;
};

// Compares a screen whole and prints both on a mismatch, row by row.
inline ::testing::AssertionResult screensMatch(const std::vector<std::string>& expected,
                                               const std::vector<std::string>& observed) {
  if (expected == observed) return ::testing::AssertionSuccess();
  auto failure = ::testing::AssertionFailure();
  failure << "screens differ\n";
  for (std::size_t i = 0; i < std::max(expected.size(), observed.size()); ++i) {
    std::string e = i < expected.size() ? expected[i] : "<none>";
    std::string o = i < observed.size() ? observed[i] : "<none>";
    failure << (e == o ? "  " : "! ") << "expected |" << e << "|\n"
            << (e == o ? "  " : "! ") << "observed |" << o << "|\n";
  }
  return failure;
}

}  // namespace wall
