// The terminal host at a real (pseudo-)terminal, driven through a stand-in
// module that draws every kind of output and serves keys.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "piped_run.h"
#include "testing/pty_screen.h"
#include "testing/record_images.h"
#include "testing/scratch_dir.h"

namespace door {

namespace {

namespace fs = std::filesystem;

const std::string kModule = TEST_DOOR;

// The line matches the pattern, '#' standing for any digit and '*' for any
// letter.
bool matches(const std::string& line, const std::string& pattern) {
  if (line.size() != pattern.size()) return false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    bool digit = line[i] >= '0' && line[i] <= '9';
    bool letter = (line[i] >= 'A' && line[i] <= 'Z') || (line[i] >= 'a' && line[i] <= 'z');
    if (pattern[i] == '#' ? !digit : pattern[i] == '*' ? !letter : line[i] != pattern[i]) {
      return false;
    }
  }
  return true;
}

// A visit's log: the dated separator, then one "> HH:MM:SS  text" line for each text.
bool isVisitLog(const std::string& log, const std::vector<std::string>& texts) {
  std::vector<std::string> lines;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  if (log.empty() || log.back() != '\n' || lines.size() != texts.size() + 1) return false;
  if (!matches(lines[0], "----------  *** ## *** ####, Testdoor, node 1")) return false;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (!matches(lines[i + 1], "> ##:##:##  " + texts[i])) return false;
  }
  return true;
}

// The module at this terminal: a local session unless the case names a drop file.
std::vector<std::string> withModule(std::vector<std::string> args) {
  args.insert(args.begin(), "--local");
  args.insert(args.begin(), kModule);
  return args;
}

class TerminalHostTest : public ::testing::Test {
 protected:
  PtyScreen::Options options(std::vector<std::string> env = {}) const {
    PtyScreen::Options o;
    o.cwd = dir_.string();
    o.env = std::move(env);
    return o;
  }

  // Starts the module and waits for its first screen.
  void start(PtyScreen& screen) { ASSERT_TRUE(screen.waitForText("Key?")) << screen.screenText(); }

  ScratchDir scratch_{"terminal_host_e2e"};
  const fs::path& dir_ = scratch_.path();
};

TEST_F(TerminalHostTest, DrawsColoursGlyphsAndWrapsWithoutScrolling) {
  PtyScreen screen(withModule({}), options());
  start(screen);

  // "\f" cleared to black; the colour set before it stays for the next text.
  EXPECT_EQ(screen.rowText(1), "argc=1");
  EXPECT_EQ(screen.cell(1, 1).attribute, 0x1F);
  EXPECT_EQ(screen.cell(70, 20).attribute, 0x07);

  // Host colour codes, hostSetColor, and a clear to the end in the background.
  const uint8_t colours[] = {0x09, 0x0E, 0x0F, 0x1C, 0x8E};
  for (int column = 1; column <= 5; ++column) {
    EXPECT_EQ(screen.cell(column, 3).attribute, colours[column - 1]) << column;
  }
  EXPECT_EQ(screen.rowText(3), "BYWRK");
  EXPECT_EQ(screen.cell(6, 3).attribute & 0x70, 0x40);
  EXPECT_EQ(screen.cell(80, 3).attribute & 0x70, 0x40);
  EXPECT_EQ(screen.cell(40, 4).attribute & 0x70, 0x00);

  // Escape sequences in a text are shown, not obeyed: row 1 was not cleared,
  // and the terminal was never asked for the cursor position.
  EXPECT_EQ(screen.rowText(4), "\u2190[2J\u2190[6n\u2190[H");
  EXPECT_EQ(screen.rawOutput().find("\x1b[6n"), std::string::npos);

  // Column 80 goes on at the next row; row 25 keeps its last cell unwritten.
  EXPECT_EQ(screen.rowText(5), std::string(74, ' ') + "ABCDEF");
  EXPECT_EQ(screen.rowText(6), "GHIJ");
  EXPECT_EQ(screen.rowText(7), "\u2500\u2500\u2502");
  EXPECT_EQ(screen.rowText(25), std::string(77, ' ') + "xy");

  screen.send("q");
  EXPECT_EQ(screen.waitExit(), 0);
}

TEST_F(TerminalHostTest, TakesRawKeysAndSwallowsEscapeSequences) {
  PtyScreen screen(withModule({}), options());
  start(screen);
  // No Enter needed: a key counts as it is typed; lower case as upper.
  screen.send("a");
  ASSERT_TRUE(screen.waitForText("keys:A"));
  // The Up arrow (ESC [ A) must not count as an "A"; keys off the set do nothing.
  screen.send("x\x1b[Ar");
  ASSERT_TRUE(screen.waitForText("keys:AR")) << screen.rowText(11);
  screen.send("\x1bOBD");  // SS3 Down
  ASSERT_TRUE(screen.waitForText("keys:ARD")) << screen.rowText(11);
  // An arrow key that a slow line splits after its ESC is still one key.
  screen.send("\x1b");
  usleep(150 * 1000);
  screen.send("[Ar");
  ASSERT_TRUE(screen.waitForText("keys:ARDR")) << screen.rowText(11);
  // A lone Escape key, then (well after it) a key of the set.
  screen.send("\x1b");
  usleep(1000 * 1000);
  screen.send("r");
  ASSERT_TRUE(screen.waitForText("keys:ARDRR")) << screen.rowText(11);
  screen.send("Q");
  EXPECT_EQ(screen.waitExit(), 0);
  EXPECT_EQ(screen.rowText(11), "keys:ARDRR");
}

TEST_F(TerminalHostTest, EchoesAndErasesTypedLines) {
  PtyScreen screen(withModule({}), options());
  start(screen);
  screen.send("i");
  ASSERT_TRUE(screen.waitForText("Line:"));
  screen.send("abc\x7f\x08");
  ASSERT_TRUE(screen.waitFor([&] { return screen.rowText(12) == "Line: a"; }))
      << screen.rowText(12);
  EXPECT_EQ(screen.cursorColumn(), 8);
  EXPECT_EQ(screen.cell(7, 12).attribute, 0x0A);  // echoed in the current colour
  // UTF-8 typing comes in as CP437; a character CP437 lacks (the euro) is refused.
  screen.send("\xc3\xa9\xe2\x82\xac\r");
  ASSERT_TRUE(screen.waitForText("line=[a\u00e9]")) << screen.screenText();
  EXPECT_EQ(screen.rowText(12), "Line: a\u00e9");
  screen.send("q");
  EXPECT_EQ(screen.waitExit(), 0);
}

struct SettingsCase {
  std::vector<std::string> args;
  std::vector<std::string> env;
  std::vector<std::string>
      rows;  // row 1 (argc), row 2 (name|level|flags|node|path|speed), rows 14 on (argv)
};

TEST_F(TerminalHostTest, FillsTheHostDataFromSettingsAndPassesTheRestOn) {
  const std::string thirtySix(36, 'n');
  const SettingsCase cases[] = {
      {{"--user=Bob", "--", "40000", "/L"},
       {},
       {"argc=3", "Bob|65535|2|1|.|115200", "arg0=[" + kModule + "]", "arg1=[40000]", "arg2=[/L]"}},
      {{"40000", "/L"},
       {"USER=carol"},
       {"argc=3", "carol|65535|2|1|.|115200", "arg0=[" + kModule + "]", "arg1=[40000]",
        "arg2=[/L]"}},
      {{"--speed=9600", "--user=" + thirtySix, "--", "--x"},
       {},
       {"argc=2", thirtySix.substr(0, 35) + "|65535|2|1|.|9600", "arg0=[" + kModule + "]",
        "arg1=[--x]"}},
      {{}, {"USER="}, {"argc=1", "Sysop|65535|2|1|.|115200"}},
  };
  for (const auto& c : cases) {
    PtyScreen screen(withModule(c.args), options(c.env));
    start(screen);
    std::vector<std::string> seen{screen.rowText(1), screen.rowText(2)};
    for (std::size_t i = 2; i < c.rows.size(); ++i) {
      seen.push_back(screen.rowText(static_cast<int>(14 + i - 2)));
    }
    EXPECT_EQ(seen, c.rows);
    screen.send("q");
    EXPECT_EQ(screen.waitExit(), 0);
  }
}

// The kit speaks in the words of the door built on it: its name, its log and
// its notices.
TEST_F(TerminalHostTest, SpeaksInTheWordsOfTheDoorBuiltOnIt) {
  // A caller whose minutes are used up, from a DOOR32.SYS of node 3.
  std::ofstream(dir_ / "DOOR32.SYS") << "0\r\n0\r\n2400\r\nBBS\r\n1\r\nAnn Real\r\nAnn\r\n"
                                        "10\r\n0\r\n1\r\n3\r\n";
  PtyScreen screen({kModule, "--dropfile=" + (dir_ / "DOOR32.SYS").string()}, options());
  ASSERT_TRUE(screen.waitForText("Out of minutes: the test door shuts. Bye!"))
      << screen.screenText();
  EXPECT_EQ(screen.waitExit(), 0);
  std::string log = readFile(dir_ / "testdoor3.log");
  EXPECT_EQ(log.substr(0, 12), "----------  ");
  EXPECT_NE(log.find(", Testdoor, node 3\n"), std::string::npos) << log;
  EXPECT_NE(log.find("  caller lost: out of time\n"), std::string::npos) << log;

  // A visit that cannot start says so in the door's name.
  PtyScreen refused({kModule, "--dropfile=" + (dir_ / "DOOR.SYS").string()}, options());
  EXPECT_EQ(refused.waitExit(), 1);
  EXPECT_TRUE(refused.rowText(1).starts_with("Testdoor cannot start: drop file '"))
      << refused.screenText();
  for (const auto& entry : fs::directory_iterator(dir_)) {
    std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "DOOR32.SYS" || name.starts_with("testdoor")) << name;
  }
}

TEST_F(TerminalHostTest, RefusesAnUnknownSettingBeforeTouchingTheTerminal) {
  PtyScreen screen(withModule({"--colour=red", "40000"}), options());
  EXPECT_EQ(screen.waitExit(), 2);
  EXPECT_EQ(screen.rawOutput(), "test_door: unknown host setting '--colour=red'\r\n");
}

TEST_F(TerminalHostTest, WritesStampedLogLinesWithoutControlBytes) {
  struct {
    std::vector<std::string> args;
    fs::path log;
  } cases[] = {
      {{"--user=Bob"}, dir_ / "testdoor.log"},
      {{"--user=Bob", "--log=" + (dir_ / "other.log").string()}, dir_ / "other.log"},
  };
  for (const auto& c : cases) {
    PtyScreen screen(withModule(c.args), options());
    start(screen);
    screen.send("q");
    ASSERT_EQ(screen.waitExit(), 0);
    EXPECT_TRUE(isVisitLog(readFile(c.log), {"visit of Bob?"})) << readFile(c.log);
    fs::remove(c.log);
  }
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(TerminalHostTest, SpeaksTheTerminalsCharacterSet) {
  struct {
    bool utf8Locale;
    std::vector<std::string> args;
    std::string rule;    // row 7 as sent
    std::string escape;  // the ESC of row 4 as sent
  } cases[] = {
      {true, {}, "\u2500\u2500\u2502", "\u2190[2J"},
      {false, {}, "\xC4\xC4\xB3", "?[2J"},
      {false, {"--charset=utf8"}, "\u2500\u2500\u2502", "\u2190[2J"},
      {true, {"--charset=cp437"}, "\xC4\xC4\xB3", "?[2J"},
  };
  for (const auto& c : cases) {
    PtyScreen::Options o = options();
    o.utf8 = c.utf8Locale;
    PtyScreen screen(withModule(c.args), o);
    ASSERT_TRUE(
        screen.waitFor([&] { return screen.rawOutput().find("Key?") != std::string::npos; }));
    EXPECT_NE(screen.rawOutput().find(c.rule), std::string::npos) << c.rule;
    EXPECT_NE(screen.rawOutput().find(c.escape), std::string::npos) << c.escape;
    screen.send("q");
    EXPECT_EQ(screen.waitExit(), 0);
  }
}

// The module runs under a shell that records the terminal's settings before
// and after it, as the caller's shell would find them.
TEST_F(TerminalHostTest, GivesTheTerminalBackOnEveryWayOut) {
  const char* script = "stty -g > before; \"$0\" --local; echo $? > status; stty -g > after";
  struct {
    const char* key;
    const char* way;
    std::string status;
    bool flushed;  // "bye", written just before the end, reached the screen
  } cases[] = {
      {"z", "hostExit", "3\n", true},
      {"q", "Q", "0\n", true},
      {"\r", "return from main", "0\n", true},
      {"s", "std::exit", "5\n", true},
      {"k", "SIGTERM, the caller gone", "0\n", false},
      {"f", "SIGINT", "130\n", false},
  };
  for (const auto& c : cases) {
    PtyScreen screen({"sh", "-c", script, kModule}, options());
    start(screen);
    screen.send(c.key);
    ASSERT_EQ(screen.waitExit(), 0) << c.way;
    EXPECT_EQ(readFile(dir_ / "status"), c.status) << c.way;
    EXPECT_EQ(readFile(dir_ / "after"), readFile(dir_ / "before")) << c.way;
    EXPECT_FALSE(readFile(dir_ / "before").empty());
    EXPECT_NE(screen.rawOutput().rfind("\x1b[0m\x1b[?25h"), std::string::npos) << c.way;
    if (c.flushed) {
      EXPECT_EQ(screen.rowText(9), "bye") << c.way;
    }
  }
}

// hostExit ends the module's run, not the process: the module's stack unwinds
// and runDoor hands the door program's main the status to return.
TEST_F(TerminalHostTest, EveryEndOfAVisitReturnsToTheDoorProgram) {
  struct {
    const char* key;
    const char* way;
    int status;
  } cases[] = {
      {"z", "hostExit", 3},
      {"q", "Q", 0},
      {"k", "SIGTERM, the caller gone", 0},
  };
  for (const auto& c : cases) {
    fs::remove(dir_ / "returned");
    PipedRun ran = runPiped({"/usr/bin/env", "TEST_DOOR_RETURNED=returned", kModule, "--local"},
                            dir_, PipedOptions{c.key});
    EXPECT_EQ(ran.status, c.status) << c.way;
    EXPECT_EQ(readFile(dir_ / "returned"),
              "module unwound\nrunDoor returned " + std::to_string(c.status) + "\n")
        << c.way;
  }
}

TEST_F(TerminalHostTest, AModuleThatCannotStartIsReportedOnStandardError) {
  // Standard error not a terminal: a BBS's log, which names the program itself.
  PipedRun ran = runPiped({kModule, "--local"}, dir_, {"z"});
  EXPECT_EQ(ran.status, 3);
  EXPECT_EQ(ran.err, "cannot go on: Z pressed\n");
  // At a sysop's terminal the line names the program, as a command's does.
  PipedOptions atTerminal;
  atTerminal.keys = "z";
  atTerminal.errorAtTerminal = true;
  PipedRun sysop = runPiped({kModule, "--local"}, dir_, atTerminal);
  EXPECT_EQ(sysop.status, 3);
  EXPECT_EQ(sysop.err, "test_door: cannot go on: Z pressed\r\n");
  EXPECT_NE(ran.out.find("bye"), std::string::npos);
  std::string log = readFile(dir_ / "testdoor.log");
  EXPECT_NE(log.find("  cannot go on: Z pressed\n"), std::string::npos) << log;

  // At a terminal standard error is the caller's screen: only the log hears.
  PtyScreen screen(withModule({}), options());
  start(screen);
  screen.send("z");
  EXPECT_EQ(screen.waitExit(), 3);
  EXPECT_EQ(screen.rawOutput().find("test_door:"), std::string::npos);
}

// Asked between two keys, the host says the caller is gone as the next
// wait for a key would find: only once the keys typed before the line ended
// are read.
TEST_F(TerminalHostTest, TheCallerIsGoneOnlyAfterTheKeysTypedBeforeTheEndOfInput) {
  struct Case {
    const char* keys;
    const char* said;
    bool sawTheCallerGo;
  } cases[] = {
      {"gaq", "gone=0", false},  // a and q still to read: they are served
      {"g", "gone=1", true},     // nothing left: the end of input counts at once
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    PipedRun ran = runPiped({kModule, "--local"}, dir_, {c.keys});
    EXPECT_EQ(ran.status, 0);
    EXPECT_NE(ran.out.find(c.said), std::string::npos) << ran.out;
    EXPECT_EQ(ran.out.find("bye") != std::string::npos, !c.sawTheCallerGo) << ran.out;
    std::string log = readFile(dir_ / "testdoor.log");
    EXPECT_EQ(log.find("module saw the caller go") != std::string::npos, c.sawTheCallerGo) << log;
    fs::remove(dir_ / "testdoor.log");
  }
}

TEST_F(TerminalHostTest, HelpAndVersionTouchNoFile) {
  fs::create_symlink(kModule, dir_ / "OTHER");
  PipedRun help = runPiped({(dir_ / "OTHER").string(), "--help"}, dir_);
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: OTHER [HOST SETTINGS] [--]\n")) << help.out;
  for (const char* setting :
       {"--dropfile=PATH", "--local", "--throttle=BPS", "--version", "testdoor<node>.log"}) {
    EXPECT_NE(help.out.find(setting), std::string::npos) << setting;
  }
  EXPECT_EQ(help.err, "");
  PipedRun version = runPiped({kModule, "--version"}, dir_);
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "Testdoor 0.9\n");
  // Nothing written, not even a log.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(TerminalHostTest, ALocalSessionLeavesTheShellAFreshLine) {
  PtyScreen screen(withModule({}), options());
  start(screen);
  screen.send("\r");  // "bye" on row 9, then the end
  EXPECT_EQ(screen.waitExit(), 0);
  EXPECT_EQ(screen.rowText(9), "bye");
  EXPECT_EQ(screen.cursorColumn(), 1);
  EXPECT_EQ(screen.cursorRow(), 10);
}

TEST_F(TerminalHostTest, ReadsKeysFromAPipeAndEndsAtItsEnd) {
  const char* script =
      "stty -g > before; printf 'ai\\033[Axy\\r' | \"$0\" --local; echo $? > status; stty -g > "
      "after";
  PtyScreen screen({"sh", "-c", script, kModule}, options({"USER=Pat"}));
  ASSERT_EQ(screen.waitExit(), 0);
  EXPECT_EQ(readFile(dir_ / "status"), "0\n");
  EXPECT_EQ(readFile(dir_ / "after"), readFile(dir_ / "before"));
  EXPECT_EQ(screen.rowText(11), "keys:A");
  EXPECT_EQ(screen.rowText(13), "line=[xy]");
  // The end of the pipe is the caller gone: the next wait threw.
  EXPECT_TRUE(
      isVisitLog(readFile(dir_ / "testdoor.log"),
                 {"visit of Pat?", "caller lost: end of input", "module saw the caller go"}))
      << readFile(dir_ / "testdoor.log");
}

}  // namespace

}  // namespace door
