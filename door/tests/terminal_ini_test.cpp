#include "door/terminal_ini.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "testing/scratch_dir.h"

namespace door {

namespace {

namespace fs = std::filesystem;

TEST(TerminalIniTest, NamesTheCallersCharacterSet) {
  struct {
    std::string text;
    std::optional<HostCharset> charset;
  } cases[] = {
      {"columns=80\r\nrows=24\r\nchars=UTF-8\r\n", HostCharset::kUtf8},
      {"[terminal]\n  Chars = cp437 \n", HostCharset::kCp437},
      {"chars=UTF8\n", HostCharset::kUtf8},
      {"chars=PETSCII\n", std::nullopt},
      {"charset=UTF-8\nmychars=UTF-8\n", std::nullopt},
      {"", std::nullopt},
      {std::string("chars=UTF-8\0", 12), std::nullopt},
      {"\xEF\xBB\xBF"
       "chars=UTF-8\r\n",
       HostCharset::kUtf8},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(terminalIniCharset(c.text), c.charset) << c.text;
  }
}
// The file beside the drop file, read as a BBS user may have left it: only a
// regular file of a sensible size is believed.
TEST(TerminalIniTest, OnlyARegularFileBesideTheDropFileIsRead) {
  ScratchDir scratch("terminal_ini");
  const fs::path node = scratch.path() / "node";
  const std::string dropFile = (node / "DOOR32.SYS").string();
  const fs::path ini = node / "terminal.ini";
  const fs::path elsewhere = scratch.path() / "elsewhere.ini";
  std::ofstream(elsewhere) << "chars=UTF-8\n";

  fs::create_directories(node);
  EXPECT_EQ(terminalIniCharsetBeside(dropFile), std::nullopt) << "none there";

  std::ofstream(ini) << "chars=UTF-8\n";
  EXPECT_EQ(terminalIniCharsetBeside(dropFile), HostCharset::kUtf8);

#ifndef _WIN32
  // POSIX's own: a FIFO has no Windows kind, and a link refused there is
  // files/win's case.
  fs::remove(ini);
  fs::create_symlink(elsewhere, ini);
  EXPECT_EQ(terminalIniCharsetBeside(dropFile), std::nullopt) << "a link";

  fs::remove(ini);
  ASSERT_EQ(::mkfifo(ini.c_str(), 0600), 0);
  EXPECT_EQ(terminalIniCharsetBeside(dropFile), std::nullopt) << "a FIFO, without blocking";
#endif

  fs::remove(ini);
  std::ofstream(ini) << "chars=UTF-8\n" << std::string(64 * 1024, '#');
  EXPECT_EQ(terminalIniCharsetBeside(dropFile), std::nullopt) << "far too long";
}

}  // namespace

}  // namespace door
