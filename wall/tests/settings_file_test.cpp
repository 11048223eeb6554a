/*
 * Checks the settings reader against real files in a scratch directory, since links, FIFOs and
 * sizes matter as much as the text. Most cases pass text through the fixture, which writes it to
 * one path and reads it back; the others leave the path empty or put something else there. Faults
 * are matched by a part of their message, as the full one also holds the path.
 */
#include "wall/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "testing/scratch_dir.h"

namespace fs = std::filesystem;

class SettingsFileTest : public ::testing::Test {
 protected:
  // Writes the file and reads it back.
  SettingsRead write(const std::string& text) {
    // The temporary stream closes at the end of this statement, so the text is on file before the
    // read; a further call replaces it.
    std::ofstream(path_, std::ios::binary) << text;
    return readSettingsFile(path_);
  }
  ScratchDir scratch_{"settings_file"};
  // Must stay below scratch_, which has to be built first.
  std::string path_ = (scratch_.path() / "WALL.CFG").string();
};

TEST_F(SettingsFileTest, ReadsKeysValuesAndListsSkippingComments) {
  SettingsRead r = write(
      "# the wall's settings\r\n"
      "\n"
      "  max-lines-per-visit =  2 \r\n"
      "; another comment\n"
      "export=/srv/wall.ans\n"
      "export = /srv/wall.html\n"
      "refuse-message = No, not = that\n"
      "empty =\n");
  ASSERT_TRUE(r.present);
  ASSERT_EQ(r.error, "");
  // Has to stop the test on failure, as the lines below index into the list.
  ASSERT_EQ(r.settings.size(), 5u);
  EXPECT_EQ(r.settings[0].key, "max-lines-per-visit");
  EXPECT_EQ(r.settings[0].value, "2");
  EXPECT_EQ(r.settings[0].line, 3);
  EXPECT_EQ(r.settings[1].value, "/srv/wall.ans");
  EXPECT_EQ(r.settings[2].value, "/srv/wall.html");
  EXPECT_EQ(r.settings[3].value, "No, not = that");
  EXPECT_EQ(r.settings[4].value, "");
}

TEST_F(SettingsFileTest, AMissingFileIsNoSettingsAndNoError) {
  SettingsRead r = readSettingsFile(path_);
  EXPECT_FALSE(r.present);
  EXPECT_EQ(r.error, "");
  EXPECT_TRUE(r.settings.empty());
}

TEST_F(SettingsFileTest, FaultsAreOneLineNamingThem) {
  struct Case {
    const char* text;
    const char* fault;
  } cases[] = {
      {"export = a\njust words\n", "line 2: no '=' in it"},
      {"= value\n", "line 1: no key before '='"},
  };
  for (const Case& c : cases) {
    SettingsRead r = write(c.text);
    EXPECT_TRUE(r.present);
    EXPECT_NE(r.error.find(c.fault), std::string::npos) << r.error;
  }
  SettingsRead longLine = write("key = " + std::string(2000, 'x') + "\n");
  EXPECT_NE(longLine.error.find("longer than 1024 bytes"), std::string::npos) << longLine.error;
  // 71680 bytes against a limit of 65536; the size is refused before the line length is looked at.
  SettingsRead huge = write(std::string(70 * 1024, '#'));
  EXPECT_NE(huge.error.find("longer than 64 KiB"), std::string::npos) << huge.error;
}

TEST_F(SettingsFileTest, ALinkOrAFifoIsRefusedWithoutBlocking) {
  fs::path target = scratch_.path() / "elsewhere";
  // The target holds a valid setting, so a reader that followed the link would return it and fail
  // the checks below.
  std::ofstream(target) << "export = /etc/passwd\n";
  fs::create_symlink(target, path_);
  SettingsRead linked = readSettingsFile(path_);
  EXPECT_TRUE(linked.present);
  EXPECT_TRUE(linked.settings.empty());
  EXPECT_NE(linked.error, "");

  // Removes the link and not its target; mkfifo fails on a path that exists.
  fs::remove(path_);
  ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
  SettingsRead fifo = readSettingsFile(path_);  // would block for ever on a plain open
  EXPECT_NE(fifo.error.find("not a regular file"), std::string::npos) << fifo.error;
}
