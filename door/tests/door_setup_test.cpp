/*
 * Checks how a door's command line, environment and drop file become a caller. The fixture's
 * helpers write drop files into a scratch directory, run the arguments through
 * parseHostCommandLine and hand the settings to setUpCaller, with a map standing in for the
 * process environment. A test then compares the fields of the caller, or the error, log path and
 * socket that a refusal leaves behind. The order matters: files and their times must be in place
 * before the call that looks for them. The last test stops at the parser and needs no files.
 */
#include "door/door_setup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "testing/scratch_dir.h"

namespace door {

namespace {

namespace fs = std::filesystem;

// The last line gets its CR LF too, so eleven entries make a file of eleven ended lines.
std::string lines(const std::vector<std::string>& all) {
  std::string text;
  for (const auto& line : all) text += line + "\r\n";
  return text;
}

std::string door32(const std::string& commType, const std::string& handle,
                   const std::string& level = "90") {
  return lines({commType, handle, "38400", "Mystic 1.12", "12", "Jane Doe", "Zapper", level, "54",
                "1", "3"});
}

std::string dorinfo() {
  return lines({"Test BBS", "THE", "SYSOP", "COM1", "19200 BAUD,N,8,1", "0", "JOHN", "SMITH",
                "Town", "1", "250", "20", "-1"});
}

class DoorSetupTest : public ::testing::Test {
 protected:
  // Binary mode keeps the CR LF as given. The unnamed stream closes at the end of its statement,
  // so the file is complete before its path is returned.
  std::string write(const std::string& name, const std::string& text) {
    fs::create_directories((dir_ / name).parent_path());
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return (dir_ / name).string();
  }

  // Runs the two steps a door takes at its start. The arguments come by value because the parser
  // wants writable char pointers, and "door" goes in front as the program's own name.
  CallerSetupResult setUp(std::vector<std::string> args,
                          const std::map<std::string, std::string>& env = {}) {
    args.insert(args.begin(), "door");
    // The pointers lead into the strings of args, so args must not grow or change once this loop
    // has begun.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    HostCommandLine line = parseHostCommandLine(static_cast<int>(argv.size()), argv.data());
    // An EXPECT and not an ASSERT, since gtest's ASSERT returns without a value and this method
    // has to return one.
    EXPECT_TRUE(line.ok()) << line.badSetting;
    // The lookup answers as getenv does: null for a name that is not set, otherwise a pointer that
    // stays good as long as the map, which outlives this call.
    return setUpCaller(line.settings, "sample", [&env](const char* name) -> const char* {
      auto found = env.find(name);
      return found == env.end() ? nullptr : found->second.c_str();
    });
  }

  // Must be declared before dir_, which is bound to a path inside it; members are initialized in
  // the order of their declaration.
  ScratchDir scratch_{"door_setup"};
  const fs::path& dir_ = scratch_.path();
};

TEST_F(DoorSetupTest, WithoutADropFileOnlyLocalMakesTheCallerTheSysop) {
  // A door entry that forgot its drop file must not make every caller the sysop.
  CallerSetupResult refused = setUp({"--idle=30"}, {{"USER", "carol"}});
  // The caller is empty on a refusal, but the log path is filled in all the same, so that the
  // reason can be logged.
  EXPECT_FALSE(refused.caller);
  EXPECT_NE(refused.error.find("--local"), std::string::npos) << refused.error;
  EXPECT_EQ(refused.logPath, "./sample.log");

  CallerSetupResult r = setUp({"--local"}, {{"USER", "carol"}});
  ASSERT_TRUE(r.caller);
  EXPECT_FALSE(r.caller->door);
  EXPECT_EQ(r.caller->name, "carol");
  // 65535 is the highest level a uint16_t holds.
  EXPECT_EQ(r.caller->level, 65535);
  EXPECT_TRUE(r.caller->ansi);
  EXPECT_EQ(r.caller->node, 1);
  EXPECT_EQ(r.caller->speed, 115200);
  // No drop file gave a time, which is told by -1; 0 would be a caller with no seconds left.
  EXPECT_EQ(r.caller->secondsLeft, -1);
  // A local session has no idle limit unless --idle asks for one, while a door visit gets 300
  // seconds by default.
  EXPECT_EQ(r.caller->idleSeconds, 0);
  EXPECT_EQ(r.caller->charset, HostCharset::kByLocale);
  EXPECT_EQ(r.caller->socket, -1);
  EXPECT_EQ(r.caller->logPath, "./sample.log");

  // With no USER set the name falls back to "Sysop", and --node=4 wins over the 7 in SBBSNNUM.
  r = setUp({"--local", "--idle=30", "--node=4"}, {{"SBBSNNUM", "7"}});
  ASSERT_TRUE(r.caller);
  EXPECT_EQ(r.caller->name, "Sysop");
  EXPECT_EQ(r.caller->idleSeconds, 30);
  EXPECT_EQ(r.caller->node, 4);
}

// One visit and what must come of it. The minutes are as the file has them; the loop multiplies
// them by 60 to compare with secondsLeft.
struct DoorCase {
  const char* name;
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
  std::string callerName;
  uint16_t level;
  int node;
  int32_t speed;
  int32_t minutes;
  int32_t idle;
  HostCharset charset;
  std::string logPath;
};

// Covers the order in which sources win: a setting first, then what the drop file itself says,
// then the environment, then the digit in a DORINFO name.
TEST_F(DoorSetupTest, TakesTheCallerFromTheDropFileAndTheSettingsOverIt) {
  // A level of 70000 does not fit 16 bits and must come out as 65535, not wrapped round to 4464.
  std::string d32 = write("node3/DOOR32.SYS", door32("0", "0", "70000"));
  // The directory says 9 and the file name 3, which shows that the node is taken from the name of
  // the file.
  std::string dor = write("node9/DORINFO3.DEF", dorinfo());
  // The alias is empty here, so the default choice of the alias has to fall back on the real name,
  // whose 50 characters are then cut to 35.
  write("long/DOOR32.SYS",
        lines({"0", "0", "0", "x", "1", std::string(50, 'r'), "", "1", "1", "1", "1"}));
  // The log's name is the program's name with the node behind it, so a case that changes the node
  // changes the path too: node 12 under --logdir gives sample12.log.
  const DoorCase cases[] = {
      {"the alias, by default",
       {"--dropfile=" + d32},
       {},
       "Zapper",
       65535,
       3,
       38400,
       54,
       300,
       HostCharset::kCp437,
       "./sample3.log"},
      {"the real name, and settings over the file",
       {"--dropfile=" + d32, "--name-from=real", "--speed=128000", "--idle=0", "--charset=utf8",
        "--node=12", "--logdir=/var/log/bbs/"},
       {{"SBBSNNUM", "5"}},
       "Jane Doe",
       65535,
       12,
       128000,
       54,
       0,
       HostCharset::kUtf8,
       "/var/log/bbs/sample12.log"},
      {"the file's node before the environment's, --user and --log over all",
       {"--dropfile=" + d32, "--user=Guest", "--log=/tmp/other.log"},
       {{"SBBSNNUM", "5"}},
       "Guest",
       65535,
       3,
       38400,
       54,
       300,
       HostCharset::kCp437,
       "/tmp/other.log"},
      {"DORINFO: the environment's node before the one in the name; no alias, the real name",
       {"--dropfile=" + dor},
       {{"SBBSNNUM", "5"}},
       "JOHN SMITH",
       250,
       5,
       19200,
       20,
       300,
       HostCharset::kCp437,
       "./sample5.log"},
      {"DORINFO: the node in the name; a bad environment value is no node",
       {"--dropfile=" + dor},
       {{"SBBSNNUM", "five"}},
       "JOHN SMITH",
       250,
       3,
       19200,
       20,
       300,
       HostCharset::kCp437,
       "./sample3.log"},
      {"Synchronet's node directory, and a name cut to the record's 35 characters",
       {},
       {{"SBBSNODE", (dir_ / "long").string() + "/"}},
       std::string(35, 'r'),
       1,
       1,
       0,
       1,
       300,
       HostCharset::kCp437,
       "./sample1.log"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CallerSetupResult r = setUp(c.args, c.env);
    // Has to stop the test on failure, because the lines below reach through the optional.
    ASSERT_TRUE(r.caller) << r.error;
    EXPECT_TRUE(r.caller->door);
    EXPECT_EQ(r.caller->name, c.callerName);
    EXPECT_EQ(r.caller->level, c.level);
    EXPECT_EQ(r.caller->node, c.node);
    EXPECT_EQ(r.caller->speed, c.speed);
    EXPECT_EQ(r.caller->idleSeconds, c.idle);
    // 54 minutes must give 3240 seconds.
    EXPECT_EQ(r.caller->secondsLeft, c.minutes * 60);
    EXPECT_EQ(r.caller->charset, c.charset);
    EXPECT_EQ(r.caller->logPath, c.logPath);
    // The files of these cases have 0 as their first line, so there is no socket to take up.
    EXPECT_FALSE(r.caller->telnet);
    EXPECT_EQ(r.caller->socket, -1);
  }
}

// The same "54" in the file is 3240 seconds or 54 seconds, depending on --time-left alone.
TEST_F(DoorSetupTest, TimeLeftIsMinutesUnlessTheBoardWritesSeconds) {
  // WWIV writes the seconds left where DOOR32.SYS has the minutes.
  std::string drop = write("node1/DOOR32.SYS", door32("0", "0"));
  struct Case {
    std::vector<std::string> settings;
    int64_t seconds;
    const char* summary;
  } cases[] = {
      {{}, 54 * 60, ", 54 minutes left, "},
      {{"--time-left=minutes"}, 54 * 60, ", 54 minutes left, "},
      {{"--time-left=seconds"}, 54, ", 54 seconds left, "},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.settings;
    args.push_back("--dropfile=" + drop);
    CallerSetupResult r = setUp(args);
    ASSERT_TRUE(r.caller) << r.error;
    EXPECT_EQ(r.caller->secondsLeft, c.seconds) << c.summary;
    // The commas on both sides are part of the text looked for, so the number and its unit must
    // stand in the summary as a whole phrase.
    EXPECT_NE(r.caller->summary.find(c.summary), std::string::npos) << r.caller->summary;
  }
}

// A directory may be given by --dropfile or by SBBSNODE; either way the file changed last is
// taken, whatever kind it is and whatever the case of its name.
TEST_F(DoorSetupTest, InADirectoryTheNewestDropFileCounts) {
  // This text is no valid DOOR.SYS, so picking it would end in a refusal and not pass unnoticed.
  std::string stale = write("node1/DOOR.SYS", "stale, from another door");
  std::string fresh = write("node1/door32.sys", door32("0", "0"));
  // One access and one modification time, both far in the past, so that the order does not hang on
  // how finely the file system tells two quick writes apart.
  struct timespec old[2] = {{1000000, 0}, {1000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, stale.c_str(), old, 0), 0);
  std::string node1 = (dir_ / "node1").string();
  // Written last and therefore the newest of the three, yet in the third case --dropfile must win
  // over the SBBSNODE that names it.
  std::string other = write("node2/DORINFO1.DEF", dorinfo());
  for (const auto& [args, env] :
       std::vector<std::pair<std::vector<std::string>, std::map<std::string, std::string>>>{
           {{"--dropfile=" + node1}, {}},
           {{}, {{"SBBSNODE", node1}}},
           {{"--dropfile=" + node1}, {{"SBBSNODE", other}}},
       }) {
    CallerSetupResult r = setUp(args, env);
    ASSERT_TRUE(r.caller) << r.error;
    EXPECT_EQ(r.caller->dropFilePath, fresh);
  }
}

TEST_F(DoorSetupTest, ATelnetSocketNamedByDoor32IsTheLine) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  int notOpen = 900;
  // Makes sure that 900 really is closed in this process; otherwise the cases for a closed handle
  // would prove nothing.
  ASSERT_LT(fcntl(notOpen, F_GETFD), 0);
  // Half of a socket pair serves as the caller's line; no telnet needs to be spoken for these
  // checks.
  std::string socketFile = write("a/DOOR32.SYS", door32("2", std::to_string(pair[0])));
  std::string closedFile = write("b/DOOR32.SYS", door32("2", std::to_string(notOpen)));
  struct {
    std::vector<std::string> args;
    bool telnet;
    int socket;
  } cases[] = {
      {{"--dropfile=" + socketFile}, true, pair[0]},
      {{"--dropfile=" + socketFile, "--io=stdio"}, false, -1},
      // A BBS that writes the handle but hands the caller over on standard I/O.
      {{"--dropfile=" + closedFile}, false, -1},
  };
  for (auto& c : cases) {
    CallerSetupResult r = setUp(c.args);
    ASSERT_TRUE(r.caller) << r.error;
    EXPECT_EQ(r.caller->telnet, c.telnet) << c.args.back();
    EXPECT_EQ(r.caller->socket, c.socket) << c.args.back();
  }
  // Telnet asked for, and no socket to speak it on.
  CallerSetupResult closed = setUp({"--dropfile=" + closedFile, "--io=telnet"});
  // Without --io the closed handle falls back to standard I/O, but an explicit --io=telnet leaves
  // no other way and is refused.
  EXPECT_FALSE(closed.caller);
  EXPECT_EQ(closed.error,
            "drop file '" + closedFile + "' names socket 900, which is not open in the door");

  // Wrong further down: the caller is told on the socket all the same.
  std::string wrong = write("c/DOOR32.SYS", door32("2", std::to_string(pair[0]), "lots"));
  CallerSetupResult r = setUp({"--dropfile=" + wrong});
  EXPECT_FALSE(r.caller);
  // The refusal hands out the socket even though the level "lots" made the file unusable.
  EXPECT_EQ(r.socket, pair[0]);
  close(pair[0]);
  close(pair[1]);
}

// Each refusal must name the file and the reason, and still choose the log by whatever node is
// known: SBBSNNUM=4 gives sample4.log, --node=2 gives sample2.log, neither gives sample.log.
TEST_F(DoorSetupTest, RefusesADropFileThatIsMissingUnreadableOrWrong) {
  std::string wrong = write("DOOR.SYS", lines({"COM1:", "38400"}));
  std::string unnamed = write("CHAIN.TXT", "x");
  std::string unreadable = write("n/DORINFO1.DEF", dorinfo());
  fs::create_directories(dir_ / "empty");
  // Mode 0 takes the read permission away, which does not hold back root; the case is left out by
  // an empty error when the test runs as root.
  chmod(unreadable.c_str(), 0);
  bool root = geteuid() == 0;
  struct {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string error;
    std::string logPath;
  } cases[] = {
      {{"--dropfile=" + (dir_ / "DOOR32.SYS").string()},
       {},
       "drop file '" + (dir_ / "DOOR32.SYS").string() +
           "' cannot be read: No such file or directory",
       "./sample.log"},
      {{"--dropfile=" + wrong},
       {{"SBBSNNUM", "4"}},
       "drop file '" + wrong + "' is wrong: it has 2 lines, a DOOR.SYS has 52 (or 31)",
       "./sample4.log"},
      {{"--dropfile=" + unnamed, "--node=2"},
       {},
       "drop file '" + unnamed + "' is named neither DOOR32.SYS, DOOR.SYS nor DORINFOn.DEF",
       "./sample2.log"},
      {{},
       {{"SBBSNODE", (dir_ / "empty").string()}},
       "no DOOR32.SYS, DOOR.SYS or DORINFOn.DEF in '" + (dir_ / "empty").string() + "'",
       "./sample.log"},
      {{"--dropfile=" + unreadable},
       {},
       root ? "" : "drop file '" + unreadable + "' cannot be read: Permission denied",
       "./sample.log"},
  };
  for (const auto& c : cases) {
    if (c.error.empty()) continue;  // root reads every file
    CallerSetupResult r = setUp(c.args, c.env);
    EXPECT_FALSE(r.caller) << c.error;
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.logPath, c.logPath);
    // None of these files got as far as naming a socket, so there is none to tell the caller on.
    EXPECT_EQ(r.socket, -1);
  }
}

// A drop file that is itself a link is not read through: a planted link to
// another file must not have its bytes quoted in the error. A directory on
// the way that is a link is the board's own layout and is followed.
TEST_F(DoorSetupTest, ADropFileThatIsALinkIsRefusedUnread) {
  // Eleven lines, as many as a DOOR32.SYS holds, so that a reader would quote its first.
  std::string secret =
      write("secret",
            lines(std::vector<std::string>(11, "root:x:0:0:a line of a file nobody should see")));
  fs::create_directories(dir_ / "node1");
  fs::create_symlink(secret, dir_ / "node1/DOOR32.SYS");
  // The target of this one does not exist. It must be refused for being a link, not reported as a
  // missing file.
  fs::create_symlink(dir_ / "nowhere", dir_ / "node1/DOOR.SYS");
  fs::create_directories(dir_ / "node2");
  fs::create_symlink(dir_ / "secret", dir_ / "node2/DORINFO1.DEF");
  std::string link = (dir_ / "node1/DOOR32.SYS").string();
  std::string dangling = (dir_ / "node1/DOOR.SYS").string();
  std::string inNode2 = (dir_ / "node2/DORINFO1.DEF").string();
  struct {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string path;
  } cases[] = {
      {{"--dropfile=" + link}, {}, link},
      {{"--dropfile=" + dangling}, {}, dangling},
      {{}, {{"SBBSNODE", (dir_ / "node2").string()}}, inNode2},  // found in the node's directory
  };
  // The three cases reach the link by a full path, by a full path to a dangling link, and by a
  // search of the node directory; the answer is the same.
  for (const auto& c : cases) {
    CallerSetupResult r = setUp(c.args, c.env);
    EXPECT_FALSE(r.caller) << c.path;
    EXPECT_EQ(r.error, "drop file '" + c.path + "' is a symbolic link; it is not read");
    EXPECT_EQ(r.error.find("root:x"), std::string::npos);
  }

  // Here the file is a regular one and the link is the directory above it.
  write("real/DOOR32.SYS", door32("0", "0"));
  fs::create_directory_symlink(dir_ / "real", dir_ / "node3");
  std::string throughLinkedDir = (dir_ / "node3/DOOR32.SYS").string();
  for (const std::string& given : {throughLinkedDir, (dir_ / "node3").string()}) {
    CallerSetupResult r = setUp({"--dropfile=" + given});
    ASSERT_TRUE(r.caller) << given << ": " << r.error;
    // The path is reported as it was given, through node3, and not resolved to the directory
    // "real".
    EXPECT_EQ(r.caller->dropFilePath, throughLinkedDir);
  }
}

// A bad setting must be reported word for word as it was typed, including one with an empty value
// or with no "=" at all.
TEST(DoorSettingsTest, NamesTheFirstBadDoorSetting) {
  // The numbers lie at or beyond edges: 86401 is one second more than a day, 32768 one more than a
  // signed 16-bit number holds, and 99999999999 does not fit 32 bits.
  const char* bad[] = {
      "--dropfile=", "--name-from=handle", "--name-from=", "--io=socket",        "--io=",
      "--idle=-1",   "--idle=5m",          "--idle=86401", "--idle=99999999999", "--node=32768",
      "--node=",     "--node=x1",          "--logdir=",    "--dropfile"};
  for (const char* setting : bad) {
    // A good setting stands before the bad one and another bad one behind it, so neither the first
    // word nor the last error can be reported by mistake.
    std::string words[] = {"door", "--node=2", setting, "--idle=bad", "40000"};
    char* argv[] = {words[0].data(), words[1].data(), words[2].data(), words[3].data(),
                    words[4].data()};
    HostCommandLine line = parseHostCommandLine(5, argv);
    EXPECT_FALSE(line.ok()) << setting;
    EXPECT_EQ(line.badSetting, setting);
  }
}

}  // namespace

}  // namespace door
