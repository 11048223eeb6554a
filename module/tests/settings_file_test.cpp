/*
 * Writes small settings files to a scratch directory, reads them back and checks what comes out:
 * settings in file order, faults tied to a single line, and an error for the file as a whole. A
 * faulty line costs only itself, while an oversized file, a link or a FIFO gives an error. Unknown
 * keys are judged apart from reading, by a second function that takes settings already parsed and
 * the list of known keys.
 */
#include "board/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "testing/scratch_dir.h"

namespace wall {

namespace fs = std::filesystem;

// Gives each test its own directory. No file exists at path_ until a test creates one, which the
// missing-file test relies on.
class SettingsFileTest : public ::testing::Test {
 protected:
  // Writes the file and reads it back.
  board::SettingsRead write(const std::string& text) {
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // the read. Opening truncates, so a loop may call this again and again.
    std::ofstream(path_, std::ios::binary) << text;
    return board::readSettingsFile(path_);
  }
  // Must stay declared before path_, whose initialiser uses it; members are initialised in
  // declaration order.
  ScratchDir scratch_{"settings_file"};
  std::string path_ = (scratch_.path() / "WALL.CFG").string();
};

TEST_F(SettingsFileTest, ReadsKeysValuesAndListsSkippingComments) {
  board::SettingsRead r = write(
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
  // A repeated key is not merged: the two exports stay separate entries, in file order. The size
  // is asserted because the indexing below needs five entries.
  ASSERT_EQ(r.settings.size(), 5u);
  EXPECT_EQ(r.settings[0].key, "max-lines-per-visit");
  EXPECT_EQ(r.settings[0].value, "2");
  // Comments and blank lines count towards the number: one comment and one empty line come before
  // this setting.
  EXPECT_EQ(r.settings[0].line, 3);
  EXPECT_EQ(r.settings[1].value, "/srv/wall.ans");
  EXPECT_EQ(r.settings[2].value, "/srv/wall.html");
  // Only the first '=' divides key from value; later ones belong to the value, as do commas.
  EXPECT_EQ(r.settings[3].value, "No, not = that");
  EXPECT_EQ(r.settings[4].value, "");
}

TEST_F(SettingsFileTest, AMissingFileIsNoSettingsAndNoError) {
  board::SettingsRead r = board::readSettingsFile(path_);
  EXPECT_FALSE(r.present);
  EXPECT_EQ(r.error, "");
  EXPECT_TRUE(r.settings.empty());
}

TEST_F(SettingsFileTest, AWrongLineIsNamedAndLeftOffTheOthersCount) {
  struct Case {
    std::string line;
    const char* fault;
  } cases[] = {
      {"just words", "line 2: no '=' in it"},
      {"= value", "line 2: no key before '='"},
      {"key = " + std::string(2000, 'x'), "line 2: longer than 1024 bytes"},
      {"refuse = \"open", "line 2: refuse: the quote is not closed"},
      {"refuse = \"a\" b", "line 2: refuse: text after the closing quote"},
      // A NUL would cut the value short where it is passed on as a C string.
      {std::string("export = /srv/plain\0.txt", 24), "line 2: a NUL byte in it"},
      {std::string("ex\0port = /srv/wall.ans", 23), "line 2: a NUL byte in it"},
  };
  for (const Case& c : cases) {
    board::SettingsRead r = write("export = a\n" + c.line + "\nexport = b\n");
    EXPECT_TRUE(r.present);
    EXPECT_EQ(r.error, "");
    ASSERT_EQ(r.faults.size(), 1u) << c.line;
    EXPECT_EQ(board::describeFault(r.faults[0]), c.fault);
    ASSERT_EQ(r.settings.size(), 2u) << c.line;
    EXPECT_EQ(r.settings[1].value, "b");
  }
  // 70 KiB exceeds the limit for the whole file, so the message arrives in error and not as a
  // line's fault.
  board::SettingsRead huge = write(std::string(70 * 1024, '#'));
  EXPECT_NE(huge.error.find("longer than 64 KiB"), std::string::npos) << huge.error;
}

TEST_F(SettingsFileTest, KeysInAnyCaseCommentsAfterAValueAndQuotedValues) {
  struct Case {
    const char* line;
    const char* key;
    const char* value;
  } cases[] = {
      {"Lines-Per-Visit = 1   # two is too many", "lines-per-visit", "1"},
      {"refuse = casino\t; spam", "refuse", "casino"},
      {"refuse = C#1;x ;", "refuse", "C#1;x"},  // no blank before the first "#"
      {"refuse = # only a comment", "refuse", ""},
      {"refuse = \"#1 board\"  # quoted", "refuse", "#1 board"},
      {"refuse = \" say \\\"hi\\\" \\\\ \"", "refuse", " say \"hi\" \\ "},
      {"refuse-message = Say \"hi\" \\ go", "refuse-message", "Say \"hi\" \\ go"},
      {"refuse = \"\"", "refuse", ""},
  };
  for (const Case& c : cases) {
    board::SettingsRead r = write(std::string(c.line) + "\n");
    EXPECT_TRUE(r.faults.empty()) << c.line;
    ASSERT_EQ(r.settings.size(), 1u) << c.line;
    EXPECT_EQ(r.settings[0].key, c.key) << c.line;
    EXPECT_EQ(r.settings[0].value, c.value) << c.line;
  }
}

TEST_F(SettingsFileTest, AByteOrderMarkAtTheTopIsSkipped) {
  // Notepad starts a file saved as UTF-8 with EF BB BF.
  board::SettingsRead r = write("\xEF\xBB\xBFlines-per-visit = 2\r\nexport = a\r\n");
  // The message after << is evaluated only when the check fails, so faults[0] is not touched while
  // the list is empty.
  EXPECT_TRUE(r.faults.empty()) << board::describeFault(r.faults[0]);
  ASSERT_EQ(r.settings.size(), 2u);
  EXPECT_EQ(r.settings[0].key, "lines-per-visit");
  EXPECT_EQ(r.settings[0].line, 1);
  // Only at the top: further down the mark is part of the line.
  board::SettingsRead later = write("export = a\n\xEF\xBB\xBFrefuse = b\n");
  ASSERT_EQ(later.settings.size(), 2u);
  EXPECT_EQ(later.settings[1].key, "\xEF\xBB\xBFrefuse");
}

TEST(SettingsKeys, AnUnknownKeyIsNamedWithTheOneMeantWhenItIsClose) {
  struct Case {
    const char* key;
    const char* text;
  } cases[] = {
      {"readonly", "unknown key 'readonly' (did you mean read-only?)"},
      {"line-per-day", "unknown key 'line-per-day' (did you mean lines-per-day?)"},
      {"exprot", "unknown key 'exprot' (did you mean export?)"},
      {"refuse-msg", "unknown key 'refuse-msg'"},  // too far from refuse-message
      {"colour", "unknown key 'colour'"},
  };
  for (const Case& c : cases) {
    std::vector<board::SettingFault> faults =
        board::unknownKeyFaults({{c.key, "x", 7}}, board::kWallSettingsKeys);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(board::describeFault(faults[0]), std::string("line 7: ") + c.text);
  }
  EXPECT_TRUE(board::unknownKeyFaults({{"refuse", "x", 1}}, board::kWallSettingsKeys).empty());
}

TEST_F(SettingsFileTest, ALinkOrAFifoIsRefusedWithoutBlocking) {
  fs::path target = scratch_.path() / "elsewhere";
  // The target holds a well-formed setting, so an empty result shows that the link was not
  // followed.
  std::ofstream(target) << "export = /etc/passwd\n";
  fs::create_symlink(target, path_);
  board::SettingsRead linked = board::readSettingsFile(path_);
  EXPECT_TRUE(linked.present);
  EXPECT_TRUE(linked.settings.empty());
  EXPECT_NE(linked.error, "");

  // Removes the link and not its target, freeing the name for the FIFO.
  fs::remove(path_);
  ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
  board::SettingsRead fifo =
      board::readSettingsFile(path_);  // would block for ever on a plain open
  EXPECT_NE(fifo.error.find("not a regular file"), std::string::npos) << fifo.error;
}

}  // namespace wall
