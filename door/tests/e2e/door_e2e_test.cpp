// The wall as a BBS runs it: a drop file in a node directory, the caller on a
// pseudo-terminal or on a telnet socket, and the caller hanging up, sitting
// idle or running out of time at any prompt.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "piped_run.h"
#include "testing/pty_screen.h"
#include "testing/record_images.h"
#include "testing/scratch_dir.h"
#include "testing/telnet_peer.h"

namespace door {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// What a hang-up may take until the process is gone: generous, for slow machines.
constexpr int kGoneWithinMs = 3000;

// Ends the last line as well, as the boards' files do, so the count of entries is the count of
// lines.
std::string crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

std::string door32(const std::string& commType, const std::string& handle,
                   const std::string& minutes = "45", const std::string& emulation = "1") {
  return crlf({commType, handle, "115200", "Mystic BBS 1.12 A48", "17", "Jane Doe", "Zapper", "250",
               minutes, emulation, "3"});
}

std::string doorSys() {
  std::vector<std::string> lines(52, "0");
  lines[0] = "COM1:";
  lines[1] = "38400";
  lines[3] = "2";
  lines[9] = "John Smith";
  lines[14] = "110";
  lines[18] = "30";
  lines[19] = "GR";
  lines[35] = "Smitty";
  return crlf(lines);
}

std::string dorinfo() {
  return crlf({"Murivex Test BBS", "THE", "SYSOP", "COM0", "0 BAUD,N,8,1", "0", "ANN", "EKLUND",
               "Town", "1", "40000", "60", "-1"});
}

// The texts follow in the log in this order, each on a line of its own.
::testing::AssertionResult logsInOrder(const std::string& log,
                                       const std::vector<std::string>& texts) {
  // Where the next search begins. Moving it on after a match is what makes this a check of order
  // and not just of presence.
  std::size_t at = 0;
  for (const auto& text : texts) {
    // Two spaces before the text and a line end behind it mean that the text has to be the whole
    // message; a longer message that merely starts with it does not count.
    std::size_t found = log.find("  " + text + "\n", at);
    if (found == std::string::npos) {
      return ::testing::AssertionFailure() << "no '" << text << "' after offset " << at << " in:\n"
                                           << log;
    }
    at = found + text.size();
  }
  return ::testing::AssertionSuccess();
}

// Sets up a small wall in a scratch directory and starts the real program there, either on a
// pseudo-terminal or through pipes. Logs and activity files of relative names land in the same
// directory, where the tests look for them.
class DoorE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The program is started through a link named WALL. It looks for its data files under that
    // name in that directory, so linking it here makes it use the files written below and not
    // those beside the real program.
    fs::create_symlink(WALLMODULE, dir / "WALL");
    // Two templates, so that a visit can choose the second and the choice can be told from the
    // first in the stored record.
    std::ofstream(dir / "WALL.DEF", std::ios::binary)
        << templateRecord({0x0E}, false) << templateRecord({0x0C}, false);
    // One line is on the wall from the start. It lets tests see that nothing was changed, and it
    // makes an added line the second record of the file.
    std::ofstream(dir / "WALL.DAT", std::ios::binary)
        << wallRecord("first line on the wall", "Alice", 0, 0);
    fs::create_directories(dir / "node");
  }
  // Writes over a file of the same name, so a loop can reuse a name with another text.
  std::string dropFile(const std::string& name, const std::string& text) {
    std::ofstream(dir / "node" / name, std::ios::binary) << text;
    return (dir / "node" / name).string();
  }

  // Host settings and module arguments are passed on in the order given; the order matters to the
  // program, which stops reading settings at the first module argument.
  std::vector<std::string> command(std::vector<std::string> args) const {
    args.insert(args.begin(), (dir / "WALL").string());
    return args;
  }

  std::unique_ptr<PtyScreen> startPty(std::vector<std::string> args) {
    PtyScreen::Options options;
    options.cwd = dir.string();
    options.utf8 = false;  // a BBS terminal: CP437, shown here byte for byte
    options.env = {"TZ=UTC"};
    return std::make_unique<PtyScreen>(command(std::move(args)), options);
  }

  // Waits for the door to end after the caller went; the time it took, or -1.
  template <class Door>
  int msUntilGone(Door& door, Clock::time_point since) {
    // An exit status other than 0 gives -1 as well, so a caller that checks for 0 or more also
    // checks that the door ended cleanly. The wait is longer than kGoneWithinMs, so a slow end is
    // reported with its time.
    if (door.waitExit(10000) != 0) return -1;
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
  }

  // Declared before dir, which refers to a path inside it and needs it to be built first.
  ScratchDir scratch_{"murivex-door"};
  const fs::path& dir = scratch_.path();
};

// One full visit for each case, from the menu to the log. The node decides the names of the
// activity file and the log, so a node read wrongly shows up as missing files.
TEST_F(DoorE2eTest, TakesTheCallerFromEachKindOfDropFile) {
  struct {
    std::string file;
    std::string text;
    std::vector<std::string> settings;
    std::string name;
    int node;
  } cases[] = {
      {"DOOR32.SYS", door32("0", "0"), {}, "Zapper", 3},
      {"DOOR32.SYS", door32("0", "0"), {"--name-from=real", "--node=7"}, "Jane Doe", 7},
      {"DOOR.SYS", doorSys(), {}, "Smitty", 2},
      {"DORINFO1.DEF", dorinfo(), {}, "ANN EKLUND", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<std::string> args = c.settings;
    // The drop file goes first and "--" closes the host settings; the 40000 behind it is the
    // module's own argument, the level needed to delete.
    args.insert(args.begin(), "--dropfile=" + dropFile(c.file, c.text));
    args.insert(args.end(), {"--", "40000"});
    auto screen = startPty(args);
    // The menu is drawn last, so once it shows, the activity file must exist and the rules must
    // have been sent.
    ASSERT_TRUE(screen->waitForText("[Q/Enter] Quit")) << screen->screenText();
    std::string node = std::to_string(c.node);
    EXPECT_TRUE(fs::exists(dir / ("USERDOES." + node)));
    // A BBS terminal gets CP437: the rules go out as the bytes 0xC4.
    EXPECT_NE(screen->rawOutput().find("\xc4\xc4\xc4\xc4"), std::string::npos);
    screen->send("q");
    ASSERT_EQ(screen->waitExit(10000), 0);
    // The activity file lives as long as the visit; one left behind would show the caller as still
    // on the wall.
    EXPECT_FALSE(fs::exists(dir / ("USERDOES." + node)));
    EXPECT_TRUE(logsInOrder(readFile(dir / ("murivex" + node + ".log")),
                            {c.name + " entered Murivex", c.name + " left Murivex"}));
    // Taken away so that the next case finds no file but its own.
    fs::remove(dir / "node" / c.file);
  }
}

// The door with /dev/null-like input: its end at once.
PipedRun run(const std::vector<std::string>& argv, const fs::path& cwd) {
  return runPiped(argv, cwd);
}

// A visit that fails in its drop file must end before the module touches anything, and must tell
// three readers: the caller on standard output, the board on standard error, and the sysop in the
// log.
TEST_F(DoorE2eTest, ABadDropFileEndsTheDoorBeforeTheWallRuns) {
  // Removed first, so that a wall file found at the end could only have been made by the door.
  fs::remove(dir / "WALL.DAT");
  std::string missing = (dir / "node" / "DOOR32.SYS").string();
  // The literal is split after \x7f because the E that follows is a hexadecimal digit and would be
  // read as part of the escape. The one CR LF makes the whole a file of 1 line.
  std::string garbage = dropFile("DOOR.SYS", std::string("\x7f"
                                                         "ELF\x02\x01\x01",
                                                         7) +
                                                 "\r\n");
  std::string lots = dorinfo();
  lots.replace(lots.find("40000"), 5, "lots");
  std::string badLevel = dropFile("DORINFO1.DEF", lots);
  struct {
    std::string file;
    std::string what;
  } cases[] = {
      {missing, "cannot be read: No such file or directory"},
      {garbage, "is wrong: it has 1 line, a DOOR.SYS has 52 (or 31)"},
      {badLevel, "is wrong: line 11, the security level, is not a number: 'lots'"},
  };
  // Node 5 comes from the setting, so the log has its number even when the file could not be read
  // at all.
  for (const auto& c : cases) {
    PipedRun ran = run(command({"--dropfile=" + c.file, "--node=5"}), dir);
    std::string line = "drop file '" + c.file + "' " + c.what;
    EXPECT_EQ(ran.status, 1);
    // The caller's line ends in CR LF, since it goes to a terminal; the line on standard error
    // ends in a plain LF.
    EXPECT_EQ(ran.out, "Murivex cannot start: " + line + "\r\n");
    EXPECT_EQ(ran.err, line + "\n");  // the BBS's log names the program itself
    EXPECT_TRUE(logsInOrder(readFile(dir / "murivex5.log"), {"cannot start: " + line}));
  }
  // Nothing of the wall ran: no wall file, no activity file, no other log.
  EXPECT_FALSE(fs::exists(dir / "WALL.DAT"));
  EXPECT_FALSE(fs::exists(dir / "USERDOES.5"));
  // A log without a number would mean that the node given on the command line was lost on the way
  // to the refusal.
  EXPECT_FALSE(fs::exists(dir / "murivex.log"));

  // An ASCII caller meets the wall's own gate, which writes nothing either.
  PipedRun ascii =
      run(command({"--dropfile=" + dropFile("DOOR32.SYS", door32("0", "0", "45", "0"))}), dir);
  // Being turned away for want of ANSI is a normal end with status 0, unlike a bad drop file with
  // 1.
  EXPECT_EQ(ascii.status, 0);
  EXPECT_NE(ascii.out.find("Sorry, Murivex is available in ANSI only."), std::string::npos)
      << ascii.out;
  EXPECT_FALSE(fs::exists(dir / "WALL.DAT"));
  EXPECT_FALSE(fs::exists(dir / "USERDOES.3"));
}

TEST_F(DoorE2eTest, ACallerWithoutAnsiGetsPlainTextLongEnoughToReadIt) {
  std::string doorSysNg = doorSys();
  // The line ends are part of the search, so a whole line is replaced and the letters GR inside
  // another line would not match.
  doorSysNg.replace(doorSysNg.find("\r\nGR\r\n"), 6, "\r\nNG\r\n");
  std::string dorinfoPlain = dorinfo();
  // A line holding "1" is told from others by the level behind it. Five characters are replaced,
  // the two line ends and the digit, which leaves the 40000 in place.
  dorinfoPlain.replace(dorinfoPlain.find("\r\n1\r\n40000"), 5, "\r\n0\r\n");
  struct {
    std::string file;
    std::string text;
    std::string node;
  } cases[] = {
      {"DOOR32.SYS", door32("0", "0", "45", "0"), "3"},
      {"DOOR.SYS", doorSysNg, "2"},
      {"DORINFO1.DEF", dorinfoPlain, "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto screen = startPty({"--dropfile=" + dropFile(c.file, c.text)});
    // Taken right after the start, so the 1800 ms checked below run over nearly the whole life of
    // the door.
    auto started = Clock::now();
    ASSERT_TRUE(screen->waitForText("Sorry, Murivex is available in ANSI only."))
        << screen->screenText();
    EXPECT_EQ(screen->waitExit(10000), 0);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    // Plain text only, and a moment to read it before the BBS's next screen.
    EXPECT_EQ(screen->rawOutput().find('\x1b'), std::string::npos) << screen->rawOutput();
    // The whole output must be this one line. Not even the colour reset that ends an ANSI visit
    // may be sent, because this terminal would show it as stray characters.
    EXPECT_EQ(screen->rawOutput(), "Sorry, Murivex is available in ANSI only.       \r\n");
    EXPECT_GE(ms.count(), 1800);
    EXPECT_TRUE(
        logsInOrder(readFile(dir / ("murivex" + c.node + ".log")),
                    {"caller turned away, no ANSI: Sorry, Murivex is available in ANSI only."}));
    // The caller did not get onto the wall, so nobody may see them listed as there.
    EXPECT_FALSE(fs::exists(dir / ("USERDOES." + c.node)));
    fs::remove(dir / "node" / c.file);
  }
}

// Reading of host settings ends at 40000, so the --dropfile behind it is taken for a module
// argument. The refusal has to quote that word, or the sysop would be told that no drop file was
// given while looking at one.
TEST_F(DoorE2eTest, ADropFileGivenAfterTheDeleteLevelIsNamedWhenTheVisitIsRefused) {
  std::string drop = dropFile("DOOR32.SYS", door32("0", "0"));
  PipedRun ran = run(command({"40000", "--dropfile=" + drop}), dir);
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.err,
            "no drop file: give --dropfile=FILE, or --local for a session at this terminal "
            "(host settings come before the module's arguments: '--dropfile=" +
                drop + "' after '40000' was not read)\n");
}

// Goes through two failures with different owners: the module's, which ends with its own status 3,
// and the host's, which ends with 1.
TEST_F(DoorE2eTest, AWallThatCannotStartTellsTheLogAndTheSysop) {
  // Without its templates the wall cannot start, although the drop file is good and the caller is
  // known.
  fs::remove(dir / "WALL.DEF");
  std::string drop = dropFile("DOOR32.SYS", door32("0", "0"));
  PipedRun ran = run(command({"--dropfile=" + drop}), dir);
  EXPECT_EQ(ran.status, 3);
  // The caller reads the wall's own line; the sysop and the log get the reason.
  std::string shown = "Could not locate data file '" + (dir / "WALL").string() + ".DEF'";
  EXPECT_NE(ran.out.find(shown), std::string::npos) << ran.out;
  // Standard error is a pipe here, so no program name is put in front; the run at a terminal
  // further down expects "WALL: ".
  EXPECT_FALSE(ran.err.starts_with("WALL: ")) << ran.err;
  EXPECT_NE(ran.err.find("WALL.DEF"), std::string::npos) << ran.err;
  std::string log = readFile(dir / "murivex3.log");
  EXPECT_NE(log.find("WALL.DEF"), std::string::npos) << log;
  // The start failed before the caller was entered as active.
  EXPECT_FALSE(fs::exists(dir / "USERDOES.3"));

  // A drop file named without its directory, as a BBS's {dropFile} gives it:
  // the same, with its own status.
  ran = run(command({"--dropfile=DOOR32.SYS", "--node=4"}), dir);
  // The door runs in the directory above node, and a name without a directory is looked up from
  // there, so the existing file in node is not found.
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.err, "drop file 'DOOR32.SYS' cannot be read: No such file or directory\n");
  // A sysop trying the door at a shell reads the name it was started by.
  PipedOptions atTerminal;
  // With a terminal as standard error two things change: the program's name comes first, and the
  // terminal turns the LF into CR LF.
  atTerminal.errorAtTerminal = true;
  ran = runPiped(command({"--dropfile=DOOR32.SYS", "--node=4"}), dir, atTerminal);
  EXPECT_EQ(ran.err, "WALL: drop file 'DOOR32.SYS' cannot be read: No such file or directory\r\n");
  // The log has the same reason without the program's name in front.
  EXPECT_TRUE(logsInOrder(readFile(dir / "murivex4.log"),
                          {"cannot start: drop file 'DOOR32.SYS' cannot be read: No such file "
                           "or directory"}));
}

// A log that cannot be written is no reason to lose a caller: the visit runs to its normal end,
// and the fault is told on standard error.
TEST_F(DoorE2eTest, APlantedLinkForTheLogIsRefusedAndTheVisitGoesOn) {
  std::ofstream(dir / "secret", std::ios::binary) << "keep me";
  fs::create_symlink(dir / "secret", dir / "murivex3.log");
  std::string drop = dropFile("DOOR32.SYS", door32("0", "0"));
  // The "q" is waiting as input from the start and leaves the wall as soon as the menu reads it.
  PipedRun ran = runPiped(command({"--dropfile=" + drop}), dir, {"q"});
  EXPECT_EQ(ran.status, 0);
  EXPECT_NE(ran.out.find("Thank you for using Murivex v1.01"), std::string::npos)
      << "the visit went on";
  EXPECT_EQ(ran.err, "the log '" + std::string("./murivex3.log") +
                         "' cannot be written: it is a symbolic link\n");
  // Both the target and the link must be as they were: a log that followed the link would have
  // added to the file, and one that replaced it would have left a regular file.
  EXPECT_EQ(readFile(dir / "secret"), "keep me");
  EXPECT_TRUE(fs::is_symlink(dir / "murivex3.log"));
}

// The log is for the sysop to read, so its text follows the locale, while names inside the program
// are bytes of CP437. Byte 0x82 is é and 0x89 is ë.
TEST_F(DoorE2eTest, TheNodeLogIsInTheLocalesCharacterSetOrCp437WhenAsked) {
  // The caller's name as the drop file gives it and the wall stores it: CP437.
  std::string drop = dropFile("DOOR32.SYS", crlf({"0", "0", "115200", "BBS", "17", "Jane Doe",
                                                  "Caf\x82 Zo\x89", "250", "45", "1", "3"}));
  const char* saved = std::getenv("LC_ALL");
  // A copy is kept because the string getenv points to may change with the setenv that follows.
  std::string before = saved != nullptr ? saved : "";
  ::setenv("LC_ALL", "C.UTF-8", 1);
  PipedRun utf8 = runPiped(command({"--dropfile=" + drop, "--log=utf8.log"}), dir, {"q"});
  // Runs under the same UTF-8 locale as the first visit, so the different bytes in its log can
  // come from --log-charset alone.
  PipedRun cp437 = runPiped(
      command({"--dropfile=" + drop, "--log=cp437.log", "--log-charset=cp437"}), dir, {"q"});
  // Put back before the checks, so that a failing one cannot leave the changed locale to later
  // tests. A variable that was not set is unset again, which is not the same as setting it to an
  // empty text.
  if (saved != nullptr) {
    ::setenv("LC_ALL", before.c_str(), 1);
  } else {
    ::unsetenv("LC_ALL");
  }
  EXPECT_EQ(utf8.status, 0) << utf8.err;
  EXPECT_EQ(cp437.status, 0) << cp437.err;
  EXPECT_TRUE(logsInOrder(readFile(dir / "utf8.log"), {"Caf\u00e9 Zo\u00eb entered Murivex",
                                                       "Caf\u00e9 Zo\u00eb left Murivex"}));
  EXPECT_TRUE(logsInOrder(readFile(dir / "cp437.log"),
                          {"Caf\x82 Zo\x89 entered Murivex", "Caf\x82 Zo\x89 left Murivex"}));
}

// A plain open of a FIFO for reading waits until somebody opens it for writing. The door must look
// at the kind of file first, or it would hang with the caller on the line.
TEST_F(DoorE2eTest, AFifoAsTheDropFileIsRefusedAtOnce) {
  ASSERT_EQ(mkfifo((dir / "node" / "DOOR32.SYS").c_str(), 0600), 0);
  auto screen = startPty({"--dropfile=" + (dir / "node" / "DOOR32.SYS").string()});
  // Nobody writes to the FIFO, so a door that waited for it would miss the 5 seconds and fail
  // here.
  EXPECT_EQ(screen->waitExit(5000), 1);
  EXPECT_NE(screen->rawOutput().find("DOOR32.SYS' is not a regular file"), std::string::npos)
      << screen->rawOutput();
}

// The system gives a newly opened file the lowest free number. With descriptor 0 or 1 closed, a
// file the door opens could land there and be read as keys or written as the screen, which would
// spoil the wall.
TEST_F(DoorE2eTest, ClosedStandardDescriptorsNeverBecomeTheLine) {
  std::string wallBefore = readFile(dir / "WALL.DAT");
  // Both closed, input alone and output alone: each leaves a different number free for the first
  // file opened.
  for (auto [in, out] : {std::pair{true, true}, std::pair{true, false}, std::pair{false, true}}) {
    SCOPED_TRACE(std::to_string(in) + std::to_string(out));
    PipedOptions options;
    options.closeInput = in;
    options.closeOutput = out;
    options.timeoutMs = 5000;
    PipedRun ran = runPiped(command({"--local", "--log=local.log"}), dir, options);
    // A missing line counts as the end of input, which is a normal end of a visit and not an
    // error.
    EXPECT_EQ(ran.status, 0);
    // The door read no screen of its own as keys: nothing added, and its
    // input ended at once.
    EXPECT_EQ(readFile(dir / "WALL.DAT"), wallBefore);
    EXPECT_TRUE(logsInOrder(readFile(dir / "local.log"), {"caller lost: end of input"}))
        << readFile(dir / "local.log");
    // Removed so that the next pass has to write its own line and cannot be satisfied by this one.
    fs::remove(dir / "local.log");
  }
}

// Ends a visit in the middle of a throttled write, by two signals and by a hang-up, for which 0
// stands in the list below.
TEST_F(DoorE2eTest, ASlowThrottleStillEndsAtOnceWhenTheCallerGoes) {
  // At 1 bit per second a byte takes ten seconds to go out.
  for (int way : {SIGHUP, SIGTERM, 0}) {
    SCOPED_TRACE(way);
    auto screen = startPty({"--local", "--throttle=1", "--log=slow.log"});
    // Waits for the first byte, which proves that the door is in its output. The limit of 15
    // seconds leaves room for the ten that one byte may take.
    ASSERT_TRUE(screen->waitFor([&] { return !screen->rawOutput().empty(); }, 15000));
    auto sent = Clock::now();
    if (way != 0) {
      kill(screen->pid(), way);
    } else {
      screen->hangUp();
    }
    int ms = msUntilGone(*screen, sent);
    EXPECT_GE(ms, 0);
    // The 3 seconds are less than the time of one byte, so a door that finished even the byte it
    // was waiting on could miss them. The wait itself has to be broken off.
    EXPECT_LT(ms, kGoneWithinMs);
    std::string log = readFile(dir / "slow.log");
    EXPECT_NE(log.find("  caller lost: "), std::string::npos) << log;
    // However the visit was cut short, the entry must be closed with the line for leaving.
    EXPECT_NE(log.find(" left Murivex"), std::string::npos) << log;
    fs::remove(dir / "slow.log");
  }
}

// A stand-in for Synchronet: the node directory in $SBBSNODE holds DOOR32.SYS
// and terminal.ini, and the board passes the caller's keys through as they
// are typed (UTF-8 from a UTF-8 caller).
TEST_F(DoorE2eTest, SynchronetsTerminalIniChoosesTheCallersCharacterSet) {
  // No --dropfile is given in this test; the file is found through SBBSNODE, and terminal.ini is
  // read from beside it.
  dropFile("DOOR32.SYS", door32("0", "0"));
  struct {
    std::string chars;
    std::vector<std::string> settings;
    bool utf8Caller;
  } cases[] = {
      {"UTF-8", {}, true},
      {"CP437", {}, false},
      {"UTF-8", {"--charset=cp437"}, false},  // the sysop's setting wins
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chars + (c.settings.empty() ? "" : " " + c.settings[0]));
    // Written anew for each case, since what stands behind chars= is what the case is about.
    std::ofstream(dir / "node" / "terminal.ini", std::ios::binary)
        << "columns=80\r\nrows=24\r\nchars=" << c.chars << "\r\n";
    // The UTF-8 case adds a line to the wall. The copy is put back at the end of each pass, so
    // every case starts with one record.
    fs::copy_file(dir / "WALL.DAT", dir / "WALL.DAT.before", fs::copy_options::overwrite_existing);
    PtyScreen::Options options;
    options.cwd = dir.string();
    // The test's terminal must decode what the door is expected to send; with the wrong choice the
    // menu's rules would be garbled on the screen.
    options.utf8 = c.utf8Caller;
    options.env = {"TZ=UTC", "SBBSNODE=" + (dir / "node").string()};
    std::vector<std::string> args = c.settings;
    args.insert(args.end(), {"--", "40000"});
    PtyScreen screen(command(args), options);
    ASSERT_TRUE(screen.waitForText("[Q/Enter] Quit")) << screen.screenText();
    if (c.utf8Caller) {
      // The rules as the caller's terminal shows them, and "café" typed in
      // UTF-8 stored as CP437.
      EXPECT_NE(screen.screenText().find("\u2500\u2500\u2500\u2500"), std::string::npos)
          << screen.screenText();
      // In UTF-8 a rule character is the bytes E2 94 80, so a 0xC4 in the output would be a CP437
      // byte that slipped through untranslated.
      EXPECT_EQ(screen.rawOutput().find('\xc4'), std::string::npos);
      screen.send("a");
      ASSERT_TRUE(screen.waitForText("Line: "));
      // The é goes in as two bytes, C3 A9, and must be stored as the single byte 0x82; four
      // characters take four bytes on the wall.
      screen.send("caf\xc3\xa9\r");
      ASSERT_TRUE(screen.waitForText("Signature ("));
      screen.send("Zo\xc3\xab\r");
      ASSERT_TRUE(screen.waitForText("Select a color template:"));
      screen.send("1\r");
      // The new line is shown as number 1, before the older one, and comes back in the caller's
      // own character set.
      ASSERT_TRUE(screen.waitForText("1. caf\u00e9")) << screen.screenText();
      std::string wall = readFile(dir / "WALL.DAT");
      // Two records of 112 bytes each. The one just added is the second and starts at offset 112,
      // even though the screen lists it first.
      ASSERT_EQ(wall.size(), 224u);
      // The length is given because the text holds a NUL: the stored line has to end right after
      // its four bytes. The signature starts 71 bytes into the record.
      EXPECT_EQ(wall.substr(112, 5), std::string("caf\x82\0", 5));
      EXPECT_EQ(wall.substr(112 + 71, 4), std::string("Zo\x89\0", 4));
    } else {
      EXPECT_NE(screen.rawOutput().find("\xc4\xc4\xc4\xc4"), std::string::npos);
    }
    screen.send("q");
    EXPECT_EQ(screen.waitExit(10000), 0);
    fs::copy_file(dir / "WALL.DAT.before", dir / "WALL.DAT", fs::copy_options::overwrite_existing);
  }
}

// The prompts of a visit, and the keys that lead to each.
struct Prompt {
  // The keys are those typed at the menu to get to the prompt, and shown is the text that tells it
  // has been reached. An empty keys stays at the menu.
  const char* name;
  std::string keys;
  const char* shown;
};
// The leading "a" is the menu's key for adding, not part of the text: "aa whole line" enters "a
// whole line". A "\r" ends an entry and moves on to the next prompt, so each entry goes one step
// deeper than the one before, up to the delete prompt, which starts from the menu again.
const Prompt kPrompts[] = {
    {"menu", "", "[Q/Enter] Quit"},
    {"line", "a", "Line: "},
    {"signature", "ahalf a wall line\r", "Signature ("},
    {"template choice", "aa whole line\rBob\r", "Select a color template:"},
    {"delete number", "d", "Which one do you want to delete: "},
};

// Wherever the caller is, a hang-up must do what leaving does: remove the activity file, save
// nothing unfinished and log the end.
TEST_F(DoorE2eTest, AHangUpAtAnyPromptEndsTheVisitAsLeavingWithinASecondOrSo) {
  std::string drop = dropFile("DOOR.SYS", doorSys());
  std::string wallBefore = readFile(dir / "WALL.DAT");
  for (const auto& prompt : kPrompts) {
    SCOPED_TRACE(prompt.name);
    auto screen = startPty({"--dropfile=" + drop, "--", "100"});  // level 110 may delete
    ASSERT_TRUE(screen->waitForText("[Q/Enter] Quit"));
    screen->send(prompt.keys);
    // The hang-up has to come while the door waits at this prompt, so the test goes on only when
    // its text is on the screen.
    ASSERT_TRUE(screen->waitForText(prompt.shown)) << screen->screenText();
    // Seen before the hang-up, so that its absence afterwards shows a removal and not a file that
    // was never made.
    ASSERT_TRUE(fs::exists(dir / "USERDOES.2"));

    auto hungUp = Clock::now();
    screen->hangUp();
    int ms = msUntilGone(*screen, hungUp);
    EXPECT_GE(ms, 0) << "the door did not end";
    EXPECT_LT(ms, kGoneWithinMs);

    EXPECT_FALSE(fs::exists(dir / "USERDOES.2"));
    EXPECT_EQ(readFile(dir / "WALL.DAT"), wallBefore) << "nothing half-typed is saved";
    std::string log = readFile(dir / "murivex2.log");
    EXPECT_TRUE(logsInOrder(log, {"Smitty entered Murivex"}));
    // The reason is not compared in full here: a closing terminal may be noticed as a signal or as
    // a failed read, and both are a lost caller.
    std::size_t lost = log.rfind("  caller lost: ");
    EXPECT_NE(lost, std::string::npos) << log;
    // Searching from the loss onwards proves that the leaving was logged behind it. The cut starts
    // at the two spaces that the search for a loss began with.
    EXPECT_TRUE(logsInOrder(log.substr(lost), {"Smitty left Murivex"})) << log;
    fs::remove(dir / "murivex2.log");
  }
}

// Four signals, one result. They are sent in the middle of a typed line, which must be dropped and
// not stored.
TEST_F(DoorE2eTest, SighupAndSigtermEndTheVisitTheSameWay) {
  std::string drop = dropFile("DOOR32.SYS", door32("0", "0"));
  // In a door visit an interrupt is a hang-up too.
  for (int signo : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) {
    SCOPED_TRACE(signo);
    auto screen = startPty({"--dropfile=" + drop});
    ASSERT_TRUE(screen->waitForText("[Q/Enter] Quit"));
    screen->send("a");
    ASSERT_TRUE(screen->waitForText("Line: "));
    screen->send("typed but never ended");
    // The echo shows that the door has read the keys. Without this wait the signal could arrive
    // before there was anything half-typed to lose.
    ASSERT_TRUE(screen->waitForText("never ended"));
    auto sent = Clock::now();
    kill(screen->pid(), signo);
    int ms = msUntilGone(*screen, sent);
    EXPECT_GE(ms, 0);
    EXPECT_LT(ms, kGoneWithinMs);
    EXPECT_FALSE(fs::exists(dir / "USERDOES.3"));
    // sigabbrev_np gives the name without its first three letters, "HUP" for SIGHUP, so "SIG" is
    // put in front to match the log.
    EXPECT_TRUE(logsInOrder(
        readFile(dir / "murivex3.log"),
        {std::string("caller lost: SIG") + sigabbrev_np(signo), "Zapper left Murivex"}));
    fs::remove(dir / "murivex3.log");
  }
  // Compared with a freshly built record, which is what the setup wrote: four broken visits have
  // left the wall byte for byte as it was.
  EXPECT_EQ(readFile(dir / "WALL.DAT"), wallRecord("first line on the wall", "Alice", 0, 0));
}

// Follows bytes that telnet treats specially through a whole visit: a 0xFF in the text, a
// subnegotiation between two keys, and the two forms in which an Enter may arrive.
TEST_F(DoorE2eTest, AWholeVisitOverATelnetSocket) {
  // A first line of 2 selects telnet, and the handle is the number under which the peer gives the
  // socket to the door; the two have to agree.
  std::string drop = dropFile("DOOR32.SYS", door32("2", std::to_string(TelnetPeer::kDoorSocket)));
  TelnetPeer peer(command({"--dropfile=" + drop, "--", "40000"}), dir.string(), {"TZ=UTC"});
  ASSERT_TRUE(peer.waitForText("[Q/Enter] Quit")) << peer.screenText();
  // The door offered to echo and to suppress go-ahead, and asked for nothing.
  EXPECT_EQ(peer.willsSeen(), (std::vector<unsigned char>{1, 3}));  // ECHO, SGA
  EXPECT_TRUE(peer.dosSeen().empty());
  EXPECT_NE(peer.screenText().find("1. first line on the wall"), std::string::npos);

  // A line with a 0xFF in it (CP437's non-breaking space), the window size
  // told in the middle of it, ended by CR LF; the signature ended by CR NUL.
  peer.type("a");
  ASSERT_TRUE(peer.waitForText("Line: "));
  // The string handed over has one 0xFF. It is a character of the line, while the same byte alone
  // on the wire would begin a telnet command.
  peer.type("over\xff");
  peer.sendSubnegotiation(31, std::string("\x00\x50\x00\x19", 4));  // NAWS 80 x 25
  peer.type("telnet\r\n");
  ASSERT_TRUE(peer.waitForText("Signature (")) << peer.screenText();
  // The length of 5 is needed to send the NUL, at which a plain literal would end. If the door
  // took CR and NUL as two keys, the NUL would turn up in the next prompt.
  peer.type(std::string("Tel\r\0", 5));
  ASSERT_TRUE(peer.waitForText("Select a color template:")) << peer.screenText();
  peer.type("2\r\n");
  ASSERT_TRUE(peer.waitForText("1. over")) << peer.screenText();
  ASSERT_TRUE(peer.waitForText("[Q/Enter] Quit"));
  // The 0xFF came back on the redrawn wall, doubled on the wire.
  EXPECT_NE(peer.dataIn().find("over\xfftelnet"), std::string::npos);
  // The two views differ on purpose: dataIn has the telnet taken off and shows one 0xFF, rawIn has
  // the bytes of the wire and must show two.
  EXPECT_NE(peer.rawIn().find("over\xff\xfftelnet"), std::string::npos);

  peer.type("q");
  EXPECT_EQ(peer.waitExit(10000), 0);
  // The farewell is looked for after the exit, so it must have been sent in full before the door
  // ended.
  EXPECT_TRUE(peer.waitForText("Thank you for using Murivex v1.01"));
  EXPECT_EQ(peer.standardOutput(), "") << "the caller is on the socket, not on standard output";

  std::string wall = readFile(dir / "WALL.DAT");
  ASSERT_EQ(wall.size(), 224u);
  // Twelve bytes: four of "over", the 0xFF, six of "telnet" and the NUL that ends the line.
  // Nothing of the window size may have got in between.
  EXPECT_EQ(wall.substr(112, 12), std::string("over\xfftelnet\0", 12));
  EXPECT_EQ(wall.substr(112 + 71, 4), std::string("Tel\0", 4)) << "CR NUL was one Enter";
  // The template is the last byte of the record, 112 + 111 = 223, and counts from 0: the "2" that
  // was typed is stored as 1.
  EXPECT_EQ(wall[223], 1) << "the second template, after CR LF as one Enter";
  EXPECT_TRUE(logsInOrder(readFile(dir / "murivex3.log"),
                          {"Zapper entered Murivex", "Zapper left Murivex"}));
}

// The same prompts as on the terminal, but here the loss can be seen on the connection alone, so
// the door has to notice the closed socket while it waits for a key.
TEST_F(DoorE2eTest, ATelnetCallerWhoDropsAtAnyPromptIsGoneWithinASecondOrSo) {
  std::string drop = dropFile("DOOR32.SYS", door32("2", std::to_string(TelnetPeer::kDoorSocket)));
  for (const auto& prompt : kPrompts) {
    SCOPED_TRACE(prompt.name);
    // The caller's level in this drop file is 250, just the delete level given here; an equal
    // level is enough to reach the delete prompt.
    TelnetPeer peer(command({"--dropfile=" + drop, "--", "250"}), dir.string(), {});
    ASSERT_TRUE(peer.waitForText("[Q/Enter] Quit"));
    peer.type(prompt.keys);
    ASSERT_TRUE(peer.waitForText(prompt.shown)) << peer.screenText();
    auto hungUp = Clock::now();
    peer.hangUp();
    int ms = msUntilGone(peer, hungUp);
    EXPECT_GE(ms, 0);
    EXPECT_LT(ms, kGoneWithinMs);
    EXPECT_FALSE(fs::exists(dir / "USERDOES.3"));
    // A closed socket has one fixed reason in the log, so it can be compared in full, unlike the
    // hang-up of a terminal.
    EXPECT_TRUE(logsInOrder(readFile(dir / "murivex3.log"),
                            {"caller lost: the connection was closed", "Zapper left Murivex"}));
    fs::remove(dir / "murivex3.log");
  }
  // The visits were dropped at five different prompts, two of them with a line already entered,
  // and none may have left a record.
  EXPECT_EQ(readFile(dir / "WALL.DAT"), wallRecord("first line on the wall", "Alice", 0, 0));
}

// Goes through the idle clock twice: once stopped by a key after the warning, once run out.
TEST_F(DoorE2eTest, AnIdleCallerIsWarnedThenSentOff) {
  std::string drop = dropFile("DOOR.SYS", doorSys());
  auto screen = startPty({"--dropfile=" + drop, "--idle=3"});
  ASSERT_TRUE(screen->waitForText("[Q/Enter] Quit"));
  // With a limit of 3 seconds the warning comes when one is left, and the text has "second" in the
  // singular to match.
  const char* warning = "Still there? The wall closes in 1 second unless you press a key.";
  ASSERT_TRUE(screen->waitForText(warning, 10000)) << screen->screenText();
  // The warning takes the bottom row, below the menu on row 24, so that it covers nothing the
  // caller needs.
  EXPECT_EQ(screen->rowText(25), warning);
  // The cursor went back to the menu, where the key is awaited.
  EXPECT_EQ(screen->cursorRow(), 24);

  // A key, even one the menu ignores, starts the clock again and takes the warning away.
  screen->send("x");
  ASSERT_TRUE(screen->waitFor([&] { return screen->rowText(25).empty(); }));
  // The warning can show again only if the key really restarted the clock; had it been ignored,
  // the farewell would have come instead.
  ASSERT_TRUE(screen->waitForText(warning, 10000));
  ASSERT_TRUE(screen->waitForText("No key for 3 seconds: the wall is closed. Goodbye!", 10000))
      << screen->screenText();
  // Being sent off is an orderly end with status 0, and the activity file is removed as after a
  // normal visit.
  EXPECT_EQ(screen->waitExit(10000), 0);
  EXPECT_FALSE(fs::exists(dir / "USERDOES.2"));
  EXPECT_TRUE(logsInOrder(
      readFile(dir / "murivex2.log"),
      {"Smitty entered Murivex", "caller lost: idle for 3 seconds", "Smitty left Murivex"}));
}

// A 0 in the drop file means that no time is left, not that time is unlimited. The caller still
// enters and is told why the visit ends.
TEST_F(DoorE2eTest, ACallerWithoutMinutesLeftIsSentOffAtTheFirstPrompt) {
  std::string drop = dropFile("DOOR32.SYS", door32("0", "0", "0"));
  auto screen = startPty({"--dropfile=" + drop});
  ASSERT_TRUE(screen->waitForText("Your time is up: the wall is closed. Goodbye!"))
      << screen->screenText();
  // No key is sent in this test, so the door must reach its end by the clock alone.
  EXPECT_EQ(screen->waitExit(10000), 0);
  EXPECT_FALSE(fs::exists(dir / "USERDOES.3"));
  // The visit is logged from entry to leaving, with the reason between the two, as for a caller
  // who runs out of time later.
  EXPECT_TRUE(
      logsInOrder(readFile(dir / "murivex3.log"),
                  {"Zapper entered Murivex", "caller lost: out of time", "Zapper left Murivex"}));
}

}  // namespace

}  // namespace door
