// The board's files as a sysop leaves them: the tool and the door run as
// root on a board whose files are another user's, then the board's own user
// visits; exports named as things that are no files; the tool's log in the
// sysop's character set. The programs run as the board runs them, each in a
// process of its own (as another user where the test says so).
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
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

}  // namespace
