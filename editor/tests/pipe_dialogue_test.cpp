// The whole dialogue scripted through standard input, as a sysop's script
// runs it: what it writes, the template file it leaves and how it ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "pipe_run.h"

namespace editor {

namespace {

const std::string kSample = "This is a sample text to test the color definitions!";

int occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

TEST(PipeDialogue, OneTemplateFromStartToEnd) {
  PipeRun run;
  // Keys are single bytes, Enter ends the count, the colour line ends with a
  // line feed. A q at a yes/no question is ignored; n, y and N all answer.
  run.run("2\rqyN4,5\nyny");

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, kBanner);
  EXPECT_EQ(run.file(), record(2, 1, {4, 5}));

  Painted painted;
  ASSERT_TRUE(decodeSgr(run.out, painted)) << run.out;
  EXPECT_EQ(painted.text,
            "\r\n\nColor definition 1 of 18 possible.\r\n"
            "Colors in this entry (1-49): 2"
            "\r\nRestart indexing on words? (y/n) Yes"
            "\r\nDo you need help with color values? (y/n) No"
            "\r\nEnter 2 values, comma-separated:\r\n"
            "\r\nThis is what I got for entry 1:\r\n"
            "Colors: 2\r\n"
            "Restart: Yes\r\n"
            "Color values: 4 5 "
            "\r\nSave this entry? (y/n) Yes"
            "\r\nEnter another definition? (y/n) No"
            "\r\nDo you want to test the colors? (y/n) Yes"
            "\r\n\n" +
                kSample);

  // No colour is sent before the echo: the console's own colour stays.
  std::size_t echo = painted.text.find("4 5 ");
  EXPECT_EQ(run.out.find('\x1b'), echo);
  EXPECT_EQ(painted.attributes.substr(echo, 4), (std::basic_string<uint8_t>{4, 4, 5, 5}));
  EXPECT_EQ(painted.attributes[echo + 4], 0x07) << "light grey after the echo";

  // Restarting at every word: the first letter of a word in 4, the rest in 5;
  // a space in the colour of the letter before it.
  std::size_t sample = painted.text.find(kSample);
  std::basic_string<uint8_t> expected;
  for (std::size_t i = 0; i < kSample.size(); ++i) {
    if (kSample[i] == ' ') {
      expected += expected.back();
    } else {
      expected += static_cast<uint8_t>(i == 0 || kSample[i - 1] == ' ' ? 4 : 5);
    }
  }
  EXPECT_EQ(painted.attributes.substr(sample, kSample.size()), expected);
  EXPECT_EQ(run.out.substr(run.out.size() - 4), "\x1b[0m") << "the preview ends in light grey";
}

TEST(PipeDialogue, ShippedScriptsMakeTheirTemplates) {
  // The example of the README, and the keys the demo board's templates are
  // made from: a change to the dialogue that breaks either shows here.
  struct Case {
    const char* what;
    std::string script;
    std::string file;
  } cases[] = {
      {"README example", "1\rnn11\nyyn3\ryn15,11,3\nyyn4\rnn12,14,10,9\nynn",
       record(1, 0, {11}) + record(3, 1, {15, 11, 3}) + record(4, 0, {12, 14, 10, 9})},
      {"demo templates", readFile(DEMO_TEMPLATE_KEYS),
       record(6, 0, {12, 14, 10, 11, 9, 13}) + record(4, 1, {15, 14, 12, 4}) +
           record(4, 0, {15, 11, 3, 11}) + record(1, 0, {10}) + record(3, 1, {31, 27, 19}) +
           record(2, 0, {13, 5}) + record(4, 1, {110, 111, 110, 96}) + record(4, 0, {8, 7, 15, 7})},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.script.empty()) << c.what;
    PipeRun run;
    run.run(c.script);
    EXPECT_EQ(run.status, 0) << c.what;
    EXPECT_EQ(run.err, kBanner) << c.what;
    EXPECT_EQ(run.file(), c.file) << c.what;
  }
}

TEST(PipeDialogue, HelpTableInCodePage437OrUtf8) {
  const std::string rule =
      std::string(14, '\xCD') + "\xD8" + std::string(5, '\xCD') + "\xD8" + std::string(6, '\xCD');
  const std::string table =
      "\r\n\n"
      "         Color        \xB3"
      "Fore.\xB3"
      "Back.\r\n"
      "        " +
      rule +
      "\r\n"
      "         BLACK        \xB3  0  \xB3   0  \r\n"
      "         BLUE         \xB3  1  \xB3  16  \r\n"
      "         GREEN        \xB3  2  \xB3  32  \r\n"
      "         CYAN         \xB3  3  \xB3  48  \r\n"
      "         RED          \xB3  4  \xB3  64  \r\n"
      "         MAGENTA      \xB3  5  \xB3  80  \r\n"
      "         BROWN        \xB3  6  \xB3  96  \r\n"
      "         LIGHTGRAY    \xB3  7  \xB3 112  \r\n"
      "         DARKGRAY     \xB3  8  \xB3  No  \r\n"
      "         LIGHTBLUE    \xB3  9  \xB3  No  \r\n"
      "         LIGHTGREEN   \xB3 10  \xB3  No  \r\n"
      "         LIGHTCYAN    \xB3 11  \xB3  No  \r\n"
      "         LIGHTRED     \xB3 12  \xB3  No  \r\n"
      "         LIGHTMAGENTA \xB3 13  \xB3  No  \r\n"
      "         YELLOW       \xB3 14  \xB3  No  \r\n"
      "         WHITE        \xB3 15  \xB3  No  \r\n"
      "To create a color value: add the foreground and background\r\n"
      "colors. For example, White on Brown is 15 + 96 = 111. If you\r\n"
      "want blinking characters, add 128 to the result above.\r\n";
  const std::string around = "(y/n) Yes" + table + "\r\nEnter 1 value:";

  PipeRun bytes;
  bytes.run("1\rny7\nnnn");
  EXPECT_NE(bytes.out.find(around), std::string::npos) << bytes.out;

  std::string utf8;
  for (char c : around) {
    if (c == '\xB3') {
      utf8 += "\u2502";
    } else if (c == '\xCD') {
      utf8 += "\u2550";
    } else if (c == '\xD8') {
      utf8 += "\u256A";
    } else {
      utf8 += c;
    }
  }
  PipeRun unicode;
  unicode.run("1\rny7\nnnn", "C.UTF-8");
  EXPECT_NE(unicode.out.find(utf8), std::string::npos) << unicode.out;
}

TEST(PipeDialogue, ControlBytesTypedAtTheCountAreEchoedAsSigns) {
  // A form feed, a C1 CSI and a control-A typed at the count: '?' where the
  // terminal takes bytes as they are, their PC glyphs in UTF-8.
  PipeRun bytes;
  bytes.run("\x0c\x9b\x01\xb3\rnn7\nynn");
  EXPECT_EQ(bytes.status, 0);
  EXPECT_NE(bytes.out.find("(1-49): ???\xb3\r\nRestart"), std::string::npos) << bytes.out;

  PipeRun unicode;
  unicode.run("\x0c\x01\rnn7\nynn", "C.UTF-8");
  EXPECT_EQ(unicode.status, 0);
  EXPECT_NE(unicode.out.find("(1-49): \u2640\u263a\r\nRestart"), std::string::npos) << unicode.out;
}

TEST(PipeDialogue, UnsavedEntryLeavesItsColoursBehindTheNextOne) {
  PipeRun run;
  run.run(
      "8\rnn1,2,3,4,5,6,7,8\n"  // not saved; another one; test with nothing saved
      "nyy"
      "5\ryn11,12,13,14,15\n"  // saved in the same record
      "yyn"
      "2\rnn200,201\n"
      "ynn");

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.file(), record(5, 1, {11, 12, 13, 14, 15, 6, 7, 8}) + record(2, 0, {200, 201}));
  Painted painted;
  ASSERT_TRUE(decodeSgr(run.out, painted));
  EXPECT_EQ(occurrences(painted.text, "Color definition 1 of 18 possible."), 2);
  EXPECT_EQ(occurrences(painted.text, "Color definition 2 of 18 possible."), 1);
  EXPECT_NE(painted.text.find("test the colors? (y/n) Yes\r\n\nColor definition 1 of 18"),
            std::string::npos)
      << "with no template saved the test shows nothing";
  EXPECT_EQ(painted.text.find(kSample), std::string::npos);
}

TEST(PipeDialogue, EighteenthSaveEndsTheDialogueAfterTheTestQuestion) {
  std::string script;
  std::string file;
  for (int i = 0; i < 17; ++i) {
    int count = 1 + i % 3;
    script += std::to_string(count) + "\rnn" + std::to_string(i) + ",1,2\nyyn";
    std::vector<int> colors = {i, 1, 2};
    colors.resize(static_cast<std::size_t>(count));
    file += record(count, 0, colors);
  }
  script += "1\rnn99\ny";  // the 18th: saved, then only the test question
  script += "y";
  script += "1\r";  // nothing reads this
  file += record(1, 0, {99});

  PipeRun run;
  run.run(script);

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, kBanner + "\ncoloredit: cannot save more colors. This was last.");
  EXPECT_EQ(run.file(), file);

  Painted painted;
  ASSERT_TRUE(decodeSgr(run.out, painted));
  EXPECT_EQ(occurrences(painted.text, "Enter another definition?"), 17);
  EXPECT_NE(painted.text.find("Color values: 99 \r\nSave this entry? (y/n) Yes"
                              "\r\nDo you want to test the colors? (y/n) Yes"),
            std::string::npos);
  EXPECT_EQ(occurrences(painted.text, "\r\n\n" + kSample), 18);
  EXPECT_EQ(painted.text.find("Color definition 19"), std::string::npos);
}

TEST(PipeDialogue, TheCountAsTyped) {
  // Enough values for any count.
  std::string values;
  for (int i = 0; i < 49; ++i) values += "9,";
  struct Case {
    std::string keys;
    std::string echo;
    int count;
  } cases[] = {
      {"\r", "", 1},
      {"0\r", "0", 1},
      {"-5\r", "-5", 1},
      {"abc\r", "abc", 1},
      {"50\r", "50", 49},
      {"9999\r", "9999", 49},
      {" 7\r", " 7", 7},
      {"12x\r", "12x", 12},
      {"00123\r", "0012", 12},  // a fifth character is neither shown nor kept
      {"\x7f\x08"
       "5\n",
       "5", 5},  // Backspace with nothing typed; LF as Enter
      {"12\x08\x08\x08"
       "3\r",
       "12\b \b\b \b3", 3},
      {"9\x7f"
       "4\x1b[D"
       "3\x1bOD"
       "6\r",
       "9\b \b4\b \b3\b \b6", 6},  // Left arrow both ways
      {"1\x1b[15~\x1bOP\x1b[A\x1b[1;5D"
       "2\r",
       "12", 12},  // other keys swallowed whole
  };
  for (const Case& c : cases) {
    PipeRun run;
    run.run(c.keys + "nn" + values + "\nynn");
    EXPECT_EQ(run.status, 0) << c.echo;
    std::string prompt = "Colors in this entry (1-49): ";
    std::size_t from = run.out.find(prompt) + prompt.size();
    EXPECT_EQ(run.out.substr(from, run.out.find("\r\nRestart") - from), c.echo);
    ASSERT_EQ(run.file().size(), 52u) << c.echo;
    EXPECT_EQ(run.file()[0], c.count) << c.echo;
  }
}

TEST(PipeDialogue, LongColourLineIsCutAndItsRestDropped) {
  // The tail of the line would answer "Save this entry?" with no if it were
  // taken as keys.
  PipeRun rest;
  rest.run("1\rnn7," + std::string(300, 'n') + "\nyny");
  EXPECT_EQ(rest.status, 0);
  EXPECT_EQ(rest.file(), record(1, 0, {7}));

  // A value behind the 255th character is not read.
  PipeRun cut;
  cut.run("2\rnn1" + std::string(260, ',') + "2\nynn");
  EXPECT_EQ(cut.status, 1);
  EXPECT_EQ(cut.err, kBanner + "coloredit: parse error at token 1");
}

TEST(PipeDialogue, WritePastTheFileSizeLimitIsAWriteError) {
  // Room for one record and part of the next: the second save fails, and the
  // part of it that got in is taken back out.
  PipeRun run;
  run.run("1\rnn7\nyyn1\rnn8\ny", "C", 52 + 20);
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.err, kBanner + "coloredit: error writing color definition.");
  EXPECT_EQ(run.file(), record(1, 0, {7}));
}

TEST(PipeDialogue, FailuresEndWithTheirMessageAndStatus) {
  const std::string oneSaved = "1\rnn7\nyyn";
  struct Case {
    const char* what;
    const char* colorDef;  // "dir": a directory; else nothing
    long fileSizeLimit;    // bytes; -1 none
    std::string script;
    int status;
    std::string message;
    std::string file;
  } cases[] = {
      {"file cannot be created", "dir", -1, "1\rnn7\nynn", 1,
       "coloredit: couldn't create color definition file.", ""},
      {"write fails", "", 0, "1\rnn7\nynn", 255, "coloredit: error writing color definition.", ""},
      {"no tokens", "", -1, oneSaved + "2\rnn,,,\n", 1, "coloredit: parse error: no tokens",
       record(1, 0, {7})},
      {"too few values", "", -1, oneSaved + "4\rnn1,2\n", 1, "coloredit: parse error at token 2",
       record(1, 0, {7})},
      {"input ends at the count", "", -1, "", 1, "coloredit: input ended before the dialogue did\n",
       ""},
      {"input ends inside the count", "", -1, oneSaved + "3", 1,
       "coloredit: input ended before the dialogue did\n", record(1, 0, {7})},
      {"input ends at a question", "", -1, oneSaved + "1\r", 1,
       "coloredit: input ended before the dialogue did\n", record(1, 0, {7})},
      {"input ends before the colour line", "", -1, oneSaved + "1\rnn", 1,
       "coloredit: parse error: no tokens", record(1, 0, {7})},
      {"input ends at save", "", -1, oneSaved + "1\rnn8\n", 1,
       "coloredit: input ended before the dialogue did\n", record(1, 0, {7})},
  };
  for (const Case& c : cases) {
    PipeRun run;
    std::string where = run.dir() / "COLOR.DEF";
    if (std::string(c.colorDef) == "dir") std::filesystem::create_directory(where);
    run.run(c.script, "C", c.fileSizeLimit);
    EXPECT_EQ(run.status, c.status) << c.what;
    EXPECT_EQ(run.err, kBanner + c.message) << c.what;
    if (c.colorDef[0] == '\0') {
      EXPECT_EQ(run.file(), c.file) << c.what;
    }
  }
}

}  // namespace

}  // namespace editor
