// coloredit at a real (pseudo) terminal: raw keys, the echo of the values and
// the preview in their colours as the terminal shows them, and the terminal's
// modes given back when the program ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testing/pty_screen.h"
#include "testing/scratch_dir.h"

namespace editor {

namespace {

class PtyDialogue : public ::testing::Test {
 protected:
  // The editor under a shell that, once it has ended, shows its status and
  // the terminal's modes. A trapped interrupt leaves the shell running.
  std::vector<std::string> editorThenModes() const {
    return {"sh", "-c", "trap : INT; \"$0\"; echo \"status=$?\"; stty -a", COLOREDIT_PATH};
  }
  PtyScreen::Options options() const {
    PtyScreen::Options o;
    o.cwd = dir_;
    return o;
  }

  static int rowWith(const PtyScreen& screen, const std::string& text) {
    for (int row = 1; row <= 25; ++row) {
      if (screen.rowText(row).find(text) != std::string::npos) return row;
    }
    return 0;
  }

  // The terminal is back in line mode with echo.
  static void expectLineMode(const PtyScreen& screen) {
    std::string modes = screen.screenText();
    EXPECT_NE(modes.find(" icanon"), std::string::npos) << modes;
    EXPECT_EQ(modes.find("-icanon"), std::string::npos) << modes;
    EXPECT_EQ(modes.find("-echo "), std::string::npos) << modes;
    EXPECT_NE(modes.find("opost"), std::string::npos) << modes;
    EXPECT_EQ(modes.find("-opost"), std::string::npos) << modes;
  }

  ScratchDir scratch_{"coloredit-pty"};
  std::string dir_ = scratch_.path().string();
};

TEST_F(PtyDialogue, KeysEchoAndPreviewAsTheOperatorSeesThem) {
  PtyScreen screen(editorThenModes(), options());
  ASSERT_TRUE(screen.waitForText("Colors in this entry (1-49):"));

  // Backspace on 9, Left arrow on 4, then four characters kept and a fifth
  // ignored: the count is 3.
  screen.send(
      "9\x7f"
      "4\x1b[D"
      "0003"
      "7"
      "\r");
  ASSERT_TRUE(screen.waitForText("Restart indexing on words? (y/n)"));
  EXPECT_NE(rowWith(screen, "Colors in this entry (1-49): 0003"), 0) << screen.screenText();
  EXPECT_EQ(rowWith(screen, "00037"), 0);

  screen.send("xy");
  ASSERT_TRUE(screen.waitForText("(y/n) Yes"));
  screen.send("y");
  ASSERT_TRUE(screen.waitForText("Enter 3 values, comma-separated:"));
  EXPECT_NE(rowWith(screen, "         Color        \u2502Fore.\u2502Back."), 0)
      << screen.screenText();
  EXPECT_NE(rowWith(screen, "        ══════════════╪═════╪══════"), 0);
  EXPECT_NE(rowWith(screen, "         LIGHTGRAY    │  7  │ 112"), 0);

  // The colour line in the terminal's own line mode: the system echoes it.
  screen.send("15,96,255\r");
  ASSERT_TRUE(screen.waitForText("Save this entry? (y/n)"));
  EXPECT_NE(rowWith(screen, "15,96,255"), 0);
  int echo = rowWith(screen, "Color values: 15 96 255");
  ASSERT_NE(echo, 0) << screen.screenText();
  const uint8_t echoColours[] = {15, 15, 15, 0x60, 0x60, 0x60, 0xFF, 0xFF, 0xFF, 0xFF};
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(screen.cell(15 + i, echo).attribute, echoColours[i]) << "column " << 15 + i;
  }
  EXPECT_EQ(screen.cell(1, echo).attribute, 0x07);

  // Saved, another one, and the test: the preview shows while the next
  // entry is asked for.
  screen.send("yyy");
  ASSERT_TRUE(screen.waitForText("Color definition 2 of 18 possible."));
  int sample = rowWith(screen, "This is a sample text to test the color definitions!");
  ASSERT_GT(sample, 1) << screen.screenText();
  EXPECT_EQ(screen.rowText(sample - 1), "");
  const std::string pattern =
      "XYZZ Z XY Y X X XYZZZZ Z XYZZ Z XY Y XYZZ Z XYZ Z XYZZZ Z XYZZZZZZZZZZ";
  int column = 1;
  for (char p : pattern) {
    if (p == ' ') continue;
    uint8_t want = p == 'X' ? 15 : p == 'Y' ? 0x60 : 0xFF;
    EXPECT_EQ(screen.cell(column, sample).attribute, want) << "column " << column;
    ++column;
  }

  // A one-colour entry left unsaved ends the dialogue.
  screen.send("1\rnn7\rnnn");
  ASSERT_TRUE(screen.waitForText("status=0")) << screen.screenText();
  ASSERT_TRUE(screen.waitForText("echoctl"));
  expectLineMode(screen);
  EXPECT_EQ(screen.waitExit(), 0);
  EXPECT_EQ(std::filesystem::file_size(std::filesystem::path(dir_) / "COLOR.DEF"), 52u);
}

TEST_F(PtyDialogue, InterruptGivesTheTerminalBack) {
  PtyScreen screen(editorThenModes(), options());
  ASSERT_TRUE(screen.waitForText("Colors in this entry (1-49):"));
  screen.send("\x03");
  ASSERT_TRUE(screen.waitForText("status=130")) << screen.screenText();
  ASSERT_TRUE(screen.waitForText("echoctl"));
  expectLineMode(screen);
}

TEST_F(PtyDialogue, TheShellPromptStartsOnAFreshLine) {
  // However the dialogue ends, what the shell writes next begins a row of its
  // own, right below the editor's last text.
  struct Case {
    const char* what;
    std::string keys;
    std::string lastText;
  } cases[] = {
      {"an answer", "1\rnn7\rynn", "Do you want to test the colors? (y/n) No"},
      {"a sample", "1\rnn7\ryny", "This is a sample text to test the color definitions!"},
      {"an error message", "2\rnn1\r", "coloredit: parse error at token 1"},
  };
  for (const Case& c : cases) {
    ScratchDir dir{"coloredit-pty"};
    PtyScreen::Options o;
    o.cwd = dir.path().string();
    PtyScreen screen({"sh", "-c", "\"$0\"; echo \"status=$?\"", COLOREDIT_PATH}, o);
    ASSERT_TRUE(screen.waitForText("Colors in this entry (1-49):")) << c.what;
    screen.send(c.keys);
    ASSERT_TRUE(screen.waitForText("status=")) << c.what << "\n" << screen.screenText();
    int row = rowWith(screen, "status=");
    EXPECT_EQ(screen.rowText(row).rfind("status=", 0), 0u) << c.what << "\n" << screen.screenText();
    ASSERT_GT(row, 1) << c.what;
    EXPECT_NE(screen.rowText(row - 1).find(c.lastText), std::string::npos) << c.what << "\n"
                                                                           << screen.screenText();
  }
}

}  // namespace

}  // namespace editor
