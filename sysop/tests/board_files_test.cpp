// The board's files as a sysop leaves them: the tool and the door run as
// root on a board whose files are another user's, then the board's own user
// visits; exports named as things that are no files; the tool's log in the
// sysop's character set. The programs run as the board runs them, each in a
// process of its own (as another user where the test says so).
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/child_process.h"
#include "testing/file_owner.h"
#include "testing/program_copy.h"
#include "testing/record_images.h"
#include "testing/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

// The board's user: nobody's uid and gid on Debian, anyone but root.
constexpr uid_t kBoard = 65534;
// A user other than the board's and root, who owns one export.
constexpr uid_t kOther = 4343;

using Ran = ChildRun;

std::string crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

class BoardFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    // The door as a board installs it: the program under the module's name,
    // where the board's user reaches it.
    copyProgramFor(WALLMODULE, dir / "WALL");
    write("WALL.DEF", templateRecord({0x0E}, false) + templateRecord({0x0C}, false));
    fs::create_directory(dir / "node");
    write("node/DOOR32.SYS", crlf({"0", "0", "38400", "Test BBS", "17", "Jane Doe",
                                   "Caf\x82 Zo\x89", "100", "60", "1", "3"}));
  }

  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  // Every file in the board's directory (and the directory) given to uid.
  void giveBoardTo(uid_t uid) {
    ASSERT_EQ(::chown(dir.c_str(), uid, uid), 0);
    for (const auto& e : fs::recursive_directory_iterator(dir))
      ASSERT_EQ(::lchown(e.path().c_str(), uid, uid), 0) << e.path();
  }
  std::string module() const { return (dir / "WALL").string(); }

  // Runs argv in the board's directory, with keys on standard input, as uid
  // (or as this process's user when uid is -1).
  Ran run(std::vector<std::string> argv, const std::string& keys = "", int uid = -1) {
    ChildSpec plan;
    plan.argv = std::move(argv);
    plan.cwd = dir;
    plan.input = keys;
    plan.uid = uid;
    plan.environment = {{"LC_ALL", "C.UTF-8"}, {"TZ", "UTC"}};
    return runChild(plan);
  }
  Ran tool(std::vector<std::string> args) {
    args.insert(args.begin(), {MURIVEX, "--module=" + module()});
    return run(args);
  }
  // A visit of the drop file's caller, who adds a line.
  Ran visitAdding(const std::string& line, int uid = -1) {
    return run({module(), "--dropfile=" + (dir / "node" / "DOOR32.SYS").string(), "--", "40000"},
               "a" + line + "\rSig\r1\rq", uid);
  }

  ScratchDir scratch{"murivex-board"};
  const fs::path& dir = scratch.path();
};

TEST_F(BoardFilesTest, TheToolRunAsRootLeavesEveryFileToItsOwnerAndTheDoorOpen) {
  if (::geteuid() != 0) GTEST_SKIP() << "runs as root on another user's board";
  write("WALL.DAT", wallRecord("The oldest line", "Ann", 826621500, 0) +
                        wallRecord("The newest line", "Cy", 1750000000, 1));
  write("WALL.CFG", "export = wall.ans\nexport = wall.json\n");
  write("wall.ans", "old");
  write("murivex.log", "");
  giveBoardTo(kBoard);
  for (const char* name : {"WALL.DAT", "murivex.log"}) ::chmod((dir / name).c_str(), 0644);
  // One export another user's, in the board's directory (which the board's
  // user may replace).
  ASSERT_EQ(::chown((dir / "wall.ans").c_str(), kOther, kOther), 0);
  ::chmod((dir / "wall.ans").c_str(), 0640);

  Ran deleted = tool({"delete", "1", "--text=The newest line"});
  ASSERT_EQ(deleted.status, 0) << deleted.err;
  Ran exported = tool({"export", (dir / "wall.txt").string()});
  ASSERT_EQ(exported.status, 0) << exported.err;
  Ran refreshed = tool({"refresh"});
  ASSERT_EQ(refreshed.status, 0) << refreshed.err;

  const Owner board{kBoard, kBoard, 0644};
  std::map<std::string, Owner> expected = {
      {"WALL.DAT", board},
      {"murivex.log", board},
      {"wall.json", board},  // a first export: the directory's owner
      // Replaced by the board's user, whom root works as: its mode kept.
      {"wall.txt", board},
      {"wall.ans", {kBoard, kBoard, 0640}},
  };
  for (const auto& [name, owner] : expected) EXPECT_EQ(ownerOf(dir / name), owner) << name;
  EXPECT_NE(readFile(dir / "murivex.log").find("deleted line 1"), std::string::npos);

  // The board's user still saves a line.
  Ran visit = visitAdding("after root", static_cast<int>(kBoard));
  EXPECT_EQ(visit.status, 0) << visit.err << visit.out;
  EXPECT_EQ(readFile(dir / "WALL.DAT").size(), 2 * 112u);
  EXPECT_NE(readFile(dir / "WALL.DAT").find("after root"), std::string::npos);
}

TEST_F(BoardFilesTest, TheDoorRunAsRootMakesItsNewFilesTheBoardUsers) {
  if (::geteuid() != 0) GTEST_SKIP() << "runs as root on another user's board";
  write("WALL.CFG", "export = wall.json\nlines-per-day = 5\n");
  fs::create_directories(dir / "in");
  fs::create_directories(dir / "out");
  write("WALL.NET", "address = 21:1/101.1\nboard = 21:1/101\npassword = doorB1\ninbound = " +
                        (dir / "in").string() + "\noutbound = " + (dir / "out").string() +
                        "\norigin = Board A\n");
  giveBoardTo(kBoard);

  // The sysop tries the door as root once: every file it makes is new.
  Ran root = visitAdding("root was here");
  ASSERT_EQ(root.status, 0) << root.err << root.out;
  for (const char* name :
       {"WALL.DAT", "WALL.DAT.LCK", "murivex3.log", "WALL.DAY", "wall.json", "WALL.SQLITE"}) {
    EXPECT_TRUE(fs::exists(dir / name)) << name;
  }
  EXPECT_FALSE(fs::is_empty(dir / "in")) << "the line was posted as a packet";
  // Whatever the visit left, in the directory and in the inbound: the board's.
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    EXPECT_EQ(ownerOf(e.path()).uid, kBoard) << e.path();
    EXPECT_EQ(ownerOf(e.path()).gid, kBoard) << e.path();
  }

  Ran board = visitAdding("the board's own", static_cast<int>(kBoard));
  EXPECT_EQ(board.status, 0) << board.err << board.out;
  std::string wall = readFile(dir / "WALL.DAT");
  EXPECT_NE(wall.find("the board's own"), std::string::npos);
  std::string log = readFile(dir / "murivex3.log");
  EXPECT_EQ(log.find("not saved"), std::string::npos) << log;
  EXPECT_EQ(log.find("Could not"), std::string::npos) << log;
  EXPECT_EQ(log.find("Export failed"), std::string::npos) << log;
}

TEST_F(BoardFilesTest, AnExportThatIsNoFileIsRefusedAndLeftAsItIs) {
  write("WALL.DAT", wallRecord("A line", "Ann", 826621500, 0));
  ASSERT_EQ(::mkfifo((dir / "wall.asc").c_str(), 0644), 0);
  std::string config = "export = wall.asc\nexport = wall.ans\n";
  bool root = ::geteuid() == 0;
  if (root) {
    // A copy of /dev/null, where a careless export = /dev/null would point.
    struct stat null {};
    ASSERT_EQ(::stat("/dev/null", &null), 0);
    ASSERT_EQ(::mknod((dir / "null.txt").c_str(), S_IFCHR | 0666, null.st_rdev), 0);
    config += "export = " + (dir / "null.txt").string() + "\n";
  }
  write("WALL.CFG", config);

  Ran refreshed = tool({"refresh"});
  EXPECT_EQ(refreshed.status, 1);
  EXPECT_NE(refreshed.err.find("wall.asc: is a FIFO, not a regular file; left as it is"),
            std::string::npos)
      << refreshed.err;
  if (root) {
    EXPECT_NE(refreshed.err.find("null.txt: is a character device"), std::string::npos)
        << refreshed.err;
  }
  EXPECT_NE(readFile(dir / "wall.ans").find("A line"), std::string::npos);  // the others written

  // A caller's save: the line is saved, the refusal logged.
  Ran visit = visitAdding("saved all the same");
  EXPECT_EQ(visit.status, 0) << visit.err;
  EXPECT_NE(readFile(dir / "WALL.DAT").find("saved all the same"), std::string::npos);
  std::string log = readFile(dir / "murivex3.log");
  EXPECT_NE(log.find("Export failed: " + (dir / "wall.asc").string() + ": is a FIFO"),
            std::string::npos)
      << log;

  EXPECT_TRUE(fs::is_fifo(dir / "wall.asc"));
  if (root) {
    EXPECT_TRUE(fs::is_character_file(dir / "null.txt"));
  }
}

TEST_F(BoardFilesTest, TheToolsLogIsInTheLocalesCharacterSetOrCp437WhenAsked) {
  std::string name = "Caf\x82 Zo\x89";  // as the wall stores it
  write("WALL.DAT", wallRecord("one", name, 826621500, 0) + wallRecord("two", name, 826621600, 0));
  ASSERT_EQ(tool({"delete", "1", "--text=two"}).status, 0);  // under a UTF-8 locale
  ASSERT_EQ(tool({"--log-charset=cp437", "delete", "1", "--text=one"}).status, 0);
  std::string log = readFile(dir / "murivex.log");
  EXPECT_NE(log.find("\"two\" by Caf\u00e9 Zo\u00eb\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\"one\" by Caf\x82 Zo\x89\n"), std::string::npos) << log;
}

// ---- the board's user against root ------------------------------------------

// The board's user (nobody) owns the board and everything in it and tries to
// steer what root's runs there read and write: the vault beside it is root's
// alone, and must come out of every run as it went in.
class BoardUserAgainstRootTest : public BoardFilesTest {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "runs as root on another user's board";
    BoardFilesTest::SetUp();
    std::ofstream(vault.path() / "secret", std::ios::binary) << std::string(104, 'S');
    ::chmod((vault.path() / "secret").c_str(), 0600);
    std::ofstream(vault.path() / "config.json") << "root's own\n";
    // An empty wall of root's, with a set-user-id mode.
    std::ofstream(vault.path() / "wall");
    ::chmod((vault.path() / "wall").c_str(), 04755);
  }
  // Every file in the vault with its owner, mode and bytes.
  std::map<std::string, std::string> vaultNow() const {
    std::map<std::string, std::string> seen;
    for (const auto& e : fs::recursive_directory_iterator(vault.path())) {
      std::ostringstream line;
      line << ownerOf(e.path()) << " " << (fs::is_regular_file(e.path()) ? readFile(e.path()) : "");
      seen[e.path().string()] = line.str();
    }
    return seen;
  }
  std::string vaultPath(const std::string& name) const { return (vault.path() / name).string(); }
  // As the board's user: what the board's user may do in the board.
  void asBoardUser(const std::function<void()>& step) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (::setgid(kBoard) != 0 || ::setuid(kBoard) != 0) ::_exit(125);
      step();
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // A child of the board's user doing step over and over until stopped.
  pid_t racing(const std::function<void()>& step) {
    pid_t pid = ::fork();
    if (pid == 0) {
      if (::setgid(kBoard) != 0 || ::setuid(kBoard) != 0) ::_exit(125);
      for (;;) step();
    }
    return pid;
  }
  void stop(pid_t racer) {
    ::kill(racer, SIGKILL);
    ::waitpid(racer, nullptr, 0);
  }

  ScratchDir vault{"murivex-vault"};
};

// The board's user points a directory of the board at root's: init as root
// makes nothing there, whoever it is told owns the board.
TEST_F(BoardUserAgainstRootTest, InitMakesNothingWhereALinkOfTheBoardsUserLeads) {
  giveBoardTo(kBoard);
  auto before = vaultNow();
  ASSERT_EQ(::symlink(vault.path().c_str(), (dir / "murivex").c_str()), 0);
  ASSERT_EQ(::lchown((dir / "murivex").c_str(), kBoard, kBoard), 0);
  const std::string module = "--module=" + (dir / "murivex" / "WALL").string();
  for (std::vector<std::string> args :
       {std::vector<std::string>{"init", "--owner=nobody"}, std::vector<std::string>{"init"}}) {
    args.insert(args.begin(), {MURIVEX, module});
    Ran r = run(args);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(vaultNow(), before) << args.back();
  }
}

// Settings and links of the board's user that name root's files: root's runs
// read none of them and write none.
TEST_F(BoardUserAgainstRootTest, TheBoardsSettingsLeadRootsRunsNowhereOfRoots) {
  write("WALL.DAT", wallRecord("A line", "Ann", 826621500, 0));
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // written in the board
    const char* link;    // a link of the board's user to the target, or none
    const char* target;  // in the vault
    std::vector<std::string> run;
  };
  const std::string v = vault.path().string();
  const std::string net =
      "address = 21:1/101.1\nboard = 21:1/101\npassword = doorB1\n"
      "origin = Board A\noutbound = " +
      (dir / "out").string() + "\n";
  const Case cases[] = {
      {"templates that are root's file",
       {{"WALL.CFG", "export = wall.ans\n"}},
       "WALL.DEF",
       "secret",
       {"refresh"}},
      {"an export in root's directory",
       {{"WALL.CFG", "export = " + v + "/config.json\n"}},
       nullptr,
       nullptr,
       {"refresh"}},
      {"a new export in root's directory",
       {{"WALL.CFG", "export = " + v + "/new.json\n"}},
       nullptr,
       nullptr,
       {"refresh"}},
      {"the network's files in root's directory",
       {{"WALL.NET", net + "log = " + v + "/secret\nstate = " + v + "/WALL.SQLITE\ninbound = " + v +
                         "\npackets = " + v + "\n"}},
       nullptr,
       nullptr,
       {"poll"}},
      {"a wall that is root's file",
       {},
       "WALL.DAT",
       "wall",
       {"restore", (dir / "backup.json").string()}},
  };
  for (const Case& c : cases) {
    write("WALL.DEF", templateRecord({0x0E}, false) + templateRecord({0x0C}, false));
    write("WALL.DAT", wallRecord("A line", "Ann", 826621500, 0));
    ASSERT_EQ(tool({"export", (dir / "backup.json").string()}).status, 0);
    fs::remove(dir / "WALL.CFG");
    fs::remove(dir / "WALL.NET");
    for (const auto& [name, bytes] : c.files) write(name, bytes);
    if (c.link != nullptr) {
      fs::remove(dir / c.link);
      fs::create_symlink(vault.path() / c.target, dir / c.link);
    }
    giveBoardTo(kBoard);
    auto before = vaultNow();
    Ran r = tool(c.run);
    EXPECT_NE(r.status, 0) << c.what << ": " << r.err;
    EXPECT_EQ(vaultNow(), before) << c.what << ": " << r.err;
    if (c.link != nullptr) fs::remove(dir / c.link);
    fs::remove(dir / "wall.ans");
  }
}

// The wall a link to root's empty file: a visit as root writes no starter
// record into it, and leaves no lock beside it.
TEST_F(BoardUserAgainstRootTest, AVisitWritesNoWallThroughALinkToRoots) {
  std::ofstream(vault.path() / "empty");
  fs::create_symlink(vault.path() / "empty", dir / "WALL.DAT");
  giveBoardTo(kBoard);
  auto before = vaultNow();
  Ran visit = visitAdding("through the link");
  EXPECT_EQ(vaultNow(), before) << visit.err << visit.out;
}

// A directory of the board flipped between root's and the user's own while
// root refreshes an export through it: nothing lands in root's, and no
// fresh file is left behind in the user's.
TEST_F(BoardUserAgainstRootTest, AnExportThroughAFlippingLinkLandsOnlyInTheUsersOwn) {
  write("WALL.DAT", wallRecord("A line", "Ann", 826621500, 0));
  fs::create_directory(dir / "mine");
  fs::create_symlink(dir / "mine", dir / "out");
  write("WALL.CFG", "export = out/wall.json\n");
  giveBoardTo(kBoard);
  auto before = vaultNow();
  const fs::path out = dir / "out";
  const fs::path next = dir / "out.next";
  pid_t racer = racing([&] {
    (void)::symlink(vault.path().c_str(), next.c_str());
    (void)::rename(next.c_str(), out.c_str());
    (void)::symlink((dir / "mine").c_str(), next.c_str());
    (void)::rename(next.c_str(), out.c_str());
  });
  for (int round = 0; round < 100; ++round) (void)tool({"refresh"});
  stop(racer);
  EXPECT_EQ(vaultNow(), before);
  for (const auto& e : fs::directory_iterator(dir / "mine"))
    EXPECT_EQ(e.path().filename(), "wall.json") << "left behind: " << e.path();
}

// A board the board's user has left for every user to change: root works on
// it neither as root nor as its owner, and writes no log there.
TEST_F(BoardUserAgainstRootTest, ABoardEveryUserMayChangeIsRefused) {
  write("WALL.DAT", wallRecord("A line", "Ann", 826621500, 0));
  giveBoardTo(kBoard);
  ::chmod(dir.c_str(), 0777);
  const std::string why = dir.string() + " may be written by every user";
  Ran listed = tool({"list"});
  EXPECT_EQ(listed.status, 1);
  EXPECT_NE(listed.err.find("refusing to work as root on " + dir.string() + ": " + why),
            std::string::npos)
      << listed.err;
  Ran visit = visitAdding("never saved");
  EXPECT_EQ(visit.status, 3) << visit.err;
  EXPECT_NE(visit.err.find(why), std::string::npos) << visit.err;
  EXPECT_EQ(readFile(dir / "WALL.DAT").find("never saved"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "murivex3.log"));
}

}  // namespace
