// murivex run as a sysop runs it: on a module's files in a directory of its
// own, its output, status, the wall file, the log and the exports looked at.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ftn/net_state.h"
#include "ftn/outbound.h"
#include "ftn/packet.h"
#include "testing/child_process.h"
#include "testing/record_images.h"
#include "testing/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

class ToolTest : public ::testing::Test {
 protected:
  ToolTest() : dir_("murivex-tool"), module_((dir_.path() / "WALL").string()) {}

  void SetUp() override {
    std::string templates = templateRecord({0x0C, 0x0E, 0x0A}, false) +
                            templateRecord({0x1F, 0x2E}, true) + templateRecord({0x0B}, false);
    writeBytes(module_ + ".DEF", templates);
    writeWall({wallRecord("The oldest line", "Ann", 826621500, 0),
               wallRecord("A middle line", "Bob", 1700000000, 1),
               wallRecord("The newest line", "Cy", 1750000000, 2)});
  }

  void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  void writeWall(const std::vector<std::string>& records) {
    std::string bytes;
    for (const auto& r : records) bytes += r;
    writeBytes(module_ + ".DAT", bytes);
  }
  std::string wall() const { return readFile(module_ + ".DAT"); }

  // Runs murivex with the arguments (--module first unless told not to).
  ToolRun run(std::vector<std::string> args, const std::string& input = "",
              bool withModule = true) {
    if (withModule) args.insert(args.begin(), "--module=" + module_);
    args.insert(args.begin(), MURIVEX);
    fs::path in = dir_.path() / "stdin", out = dir_.path() / "stdout", err = dir_.path() / "stderr";
    writeBytes(in.string(), input);
    pid_t pid = ::fork();
    if (pid == 0) {
      int i = ::open(in.c_str(), O_RDONLY);
      int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (i < 0 || o < 0 || e < 0) _exit(126);
      ::dup2(i, 0);
      ::dup2(o, 1);
      ::dup2(e, 2);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::setenv("LC_ALL", "C.UTF-8", 1);
      ::setenv("TZ", "UTC", 1);
      ::execv(argv[0], argv.data());
      _exit(127);
    }
    ToolRun r;
    auto status = awaitEnd(pid, 20000, [](int ms) {
      ::usleep(static_cast<useconds_t>(ms) * 1000);
      return true;
    });
    if (!status) killAndReap(pid);
    r.status = status ? *status : -1;
    r.out = readFile(out);
    r.err = readFile(err);
    for (const auto& f : {in, out, err}) fs::remove(f);
    return r;
  }

  // The names in the module's directory.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_.path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  ScratchDir dir_;
  std::string module_;
};

// Text with its colour sequences taken out.
std::string withoutSgr(std::string text) {
  for (std::size_t at; (at = text.find('\x1b')) != std::string::npos;) {
    text.erase(at, text.find('m', at) - at + 1);
  }
  return text;
}

// One line on standard error, with the program's name.
void expectOneErrorLine(const ToolRun& r, const std::string& fault) {
  EXPECT_EQ(r.err.rfind("murivex: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find(fault), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
}

TEST_F(ToolTest, ListsNewestFirstAsCallersNumberThem) {
  ToolRun r = run({"list"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            " 1. The newest line\n    Cy, 2025-06-15 15:06, template 3\n"
            " 2. A middle line\n    Bob, 2023-11-14 22:13, template 2\n"
            " 3. The oldest line\n    Ann, 1996-03-12 09:05, template 1\n");
  ToolRun json = run({"list", "--json"});
  EXPECT_EQ(json.status, 0);
  EXPECT_LT(json.out.find("The newest line"), json.out.find("The oldest line"));
  EXPECT_NE(json.out.find("\"murivex-wall\": 1"), std::string::npos);
  fs::remove(module_ + ".DAT");
  ToolRun none = run({"list"});
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.out, "The wall is empty (no wall file yet).\n");
  EXPECT_FALSE(fs::exists(module_ + ".DAT"));  // reading writes nothing, not even the starter
}

TEST_F(ToolTest, DeleteRemovesThatLineLogsItAndRefreshesTheExports) {
  writeBytes(module_ + ".CFG", "# exports\nexport = wall.ans\nexport = " +
                                   (dir_.path() / "web" / "wall.json").string() + "\n");
  fs::create_directory(dir_.path() / "web");
  ToolRun r = run({"delete", "2"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Deleted line 2: \"A middle line\" by Bob\n");
  EXPECT_EQ(wall(), wallRecord("The oldest line", "Ann", 826621500, 0) +
                        wallRecord("The newest line", "Cy", 1750000000, 2));
  std::string log = readFile(dir_.path() / "murivex.log");
  EXPECT_NE(log.find("----------  "), std::string::npos);
  EXPECT_NE(log.find("deleted line 2: \"A middle line\" by Bob"), std::string::npos);
  std::string ans = readFile(dir_.path() / "wall.ans");
  EXPECT_NE(ans.find("The newest line"), std::string::npos);
  EXPECT_EQ(ans.find("A middle line"), std::string::npos);
  EXPECT_EQ(ans.substr(ans.size() - 128, 7), "SAUCE00");
  EXPECT_EQ(readFile(dir_.path() / "web" / "wall.json").find("A middle line"), std::string::npos);
  EXPECT_NE(readFile(dir_.path() / "web" / "wall.json").find("The oldest line"), std::string::npos);
}

TEST_F(ToolTest, DeleteOfALineThatIsNotThereChangesNothing) {
  std::string before = wall();
  for (const char* n : {"4", "0", "x", "10"}) {
    ToolRun r = run({"delete", n});
    EXPECT_NE(r.status, 0) << n;
    expectOneErrorLine(r, n);
    EXPECT_EQ(wall(), before);
  }
  EXPECT_FALSE(fs::exists(dir_.path() / "murivex.log"));
}

TEST_F(ToolTest, ClearEmptiesTheWallAndLogsEveryLine) {
  ToolRun r = run({"clear"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Cleared the wall: 3 lines removed.\n");
  EXPECT_EQ(wall(), "");
  std::string log = readFile(dir_.path() / "murivex.log");
  for (const char* line : {"cleared the wall: 3 lines", "removed line 1: \"The newest line\" by Cy",
                           "removed line 3: \"The oldest line\" by Ann"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line;
  }
}

TEST_F(ToolTest, ExportAndRestoreGiveTheSameWall) {
  std::string before = wall();
  std::string backup = (dir_.path() / "backup.json").string();
  ASSERT_EQ(run({"export", backup}).status, 0);
  ASSERT_EQ(run({"clear"}).status, 0);
  ToolRun r = run({"restore", backup});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Restored 3 lines.\n");
  EXPECT_EQ(wall(), before);
  // From standard input too.
  ASSERT_EQ(run({"clear"}).status, 0);
  EXPECT_EQ(run({"restore", "-"}, readFile(backup)).status, 0);
  EXPECT_EQ(wall(), before);
}

TEST_F(ToolTest, RestoreOfABadFileNamesTheFaultAndLeavesTheWall) {
  std::string before = wall();
  std::string backup = (dir_.path() / "backup.json").string();
  ASSERT_EQ(run({"export", backup}).status, 0);
  std::string good = readFile(backup);
  struct Case {
    std::string input;
    std::string fault;
  } cases[] = {
      {good.substr(0, good.size() / 2), "line "},
      {"{\"murivex-wall\": 1, \"entries\": [{\"text\": \"x\"}]}", "entry 1: no \"author\""},
      {std::string(good).replace(good.find("\"time\": "), 8, "\"time\": -"),
       "\"time\" is no whole number"},
      {"[]", "the JSON is no object"},
  };
  for (const auto& c : cases) {
    ToolRun r = run({"restore", "-"}, c.input);
    EXPECT_EQ(r.status, 1) << c.input;
    expectOneErrorLine(r, c.fault);
    EXPECT_NE(r.err.find("the wall is unchanged"), std::string::npos);
    EXPECT_EQ(wall(), before);
  }
  ToolRun missing = run({"restore", (dir_.path() / "nothing.json").string()});
  EXPECT_EQ(missing.status, 1);
  expectOneErrorLine(missing, "No such file or directory");
}

TEST_F(ToolTest, AChangeWaitsForTheWallsLockAsAVisitDoes) {
  // A visit in the middle of its change holds the nodes' lock.
  int fd = ::open((module_ + ".DAT.LCK").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  std::string before = wall();
  ToolRun r = run({"delete", "1"});
  EXPECT_EQ(r.status, 1);
  expectOneErrorLine(r, "held the wall's lock");
  EXPECT_EQ(wall(), before);
  ::close(fd);
  EXPECT_EQ(run({"delete", "1"}).status, 0);
  EXPECT_NE(wall(), before);
}

TEST_F(ToolTest, ShowAndTemplatesPaintForThisTerminal) {
  ToolRun utf8 = run({"show"});
  EXPECT_EQ(utf8.status, 0);
  EXPECT_NE(utf8.out.find("\u2500\u2500\u2500"), std::string::npos);  // the rule, UTF-8
  EXPECT_NE(utf8.out.find("Cy at 15:06 on 06/15/25"), std::string::npos);
  ToolRun cp437 = run({"show", "--charset=cp437"});
  EXPECT_NE(cp437.out.find(std::string(77, '\xC4')), std::string::npos);
  for (const ToolRun* r : {&utf8, &cp437}) {
    for (char c : r->out) {
      auto b = static_cast<unsigned char>(c);
      EXPECT_TRUE(b >= 0x20 || b == '\n' || b == 0x1B) << static_cast<int>(b);
    }
  }
  ToolRun t = run({"templates"});
  EXPECT_EQ(t.status, 0);
  // One row each, numbered as the chooser numbers them, the sample painted.
  std::string rows = withoutSgr(t.out);
  for (const char* n : {"1", "2", "3"}) {
    EXPECT_NE(rows.find(std::string("  ") + n +
                        ". This is how the just-entered-text will look like...\n"),
              std::string::npos)
        << rows;
  }
  EXPECT_EQ(std::count(t.out.begin(), t.out.end(), '\n'), 3);
}

TEST_F(ToolTest, HelpOnEveryCommandTouchesNothing) {
  std::vector<std::string> before = files();
  std::string wallBefore = wall();
  for (const char* command :
       {"list", "show", "delete", "clear", "export", "restore", "refresh", "templates", "poll"}) {
    ToolRun r = run({command, "--help"});
    EXPECT_EQ(r.status, 0) << command;
    EXPECT_EQ(r.out.rfind(std::string("Usage: murivex --module=PATH ") + command, 0), 0u) << r.out;
    EXPECT_EQ(r.err, "");
  }
  ToolRun general = run({"--help"}, "", false);
  EXPECT_EQ(general.status, 0);
  EXPECT_NE(general.out.find("Commands:"), std::string::npos);
  EXPECT_EQ(files(), before);
  EXPECT_EQ(wall(), wallBefore);
}

TEST_F(ToolTest, WrongCommandLinesAreRefused) {
  struct Case {
    std::vector<std::string> args;
    bool withModule;
    std::string fault;
  } cases[] = {
      {{"list"}, false, "no --module=PATH"},
      {{"frobnicate"}, true, "unknown command 'frobnicate'"},
      {{"delete"}, true, "delete: missing"},
      {{"list", "--bogus"}, true, "unknown option --bogus"},
      {{"show", "--json"}, true, "--json belongs to list"},
      {{"export", "wall.dat"}, true, "the extension names no format"},
      {{"poll", "now"}, true, "poll: too many arguments"},
  };
  for (const auto& c : cases) {
    ToolRun r = run(c.args, "", c.withModule);
    EXPECT_EQ(r.status, 2) << c.fault;
    expectOneErrorLine(r, c.fault);
    EXPECT_EQ(r.out, "");
  }
}

// ---- poll: the wall as a point of its board ---------------------------------

class PollTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    fs::create_directories(dir_.path() / "in");
    fs::create_directories(dir_.path() / "pkt");
    writeNet(inbound());
  }
  std::string inbound() const { return (dir_.path() / "in").string(); }
  void writeNet(const std::string& inboundDir) {
    writeBytes(module_ + ".NET",
               "address = 21:1/101.1\nboard = 21:1/101\npassword = doorB1\n"
               "inbound = " +
                   inboundDir + "\noutbound = " + (dir_.path() / "out").string() +
                   "\npackets = " + (dir_.path() / "pkt").string() + "\norigin = Board A\n");
  }
  // A packet from the board for the point, listed in the point's flow file.
  void leavePacket(const std::vector<std::pair<std::string, std::string>>& authorsAndTexts) {
    std::vector<NetLine> lines;
    uint32_t serial = 1;
    for (const auto& [author, text] : authorsAndTexts) {
      NetLine line;
      line.author = author;
      line.text = text;
      line.time = 1760000000 + serial;
      line.msgid = "21:1/102.1 0000000" + std::to_string(serial++);
      lines.push_back(line);
    }
    auto bytes = writePacket(PacketEnds{kBoard, kPoint, "doorB1"}, "MURIVEX.WALL", "Board B", lines,
                             1760000000);
    std::string path = (dir_.path() / "pkt" / "00000001.pkt").string();
    writeBytes(path, std::string(bytes.begin(), bytes.end()));
    std::string base = pointFlowBase((dir_.path() / "out").string(), 21, kPoint);
    fs::create_directories(fs::path(base).parent_path());
    writeBytes(base + ".hlo", "^" + path + "\n");
  }
  std::vector<std::string> packetsIn(const std::string& where) const {
    std::vector<std::string> found;
    for (const auto& f : fs::directory_iterator(where))
      if (f.path().extension() == ".pkt") found.push_back(f.path().string());
    return found;
  }
  std::string log() const { return readFile(dir_.path() / "murivex.log"); }

  const FtnAddress kPoint{21, 1, 101, 1};
  const FtnAddress kBoard{21, 1, 101, 0};
};

TEST_F(PollTest, NewLinesReachTheWallUnderTheRulesTheExportsFollowAndTheLogSaysWhat) {
  writeBytes(module_ + ".CFG", "export = wall.txt\nrefuse = casino\n");
  leavePacket({{"Dora", "a line from board B"}, {"Carl", "win at the casino"}});
  ToolRun r = run({"poll"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");  // quiet for cron
  EXPECT_EQ(r.err, "");
  ToolRun list = run({"list"});
  EXPECT_NE(list.out.find(" 1. a line from board B\n    Dora@Board B, "), std::string::npos)
      << list.out;
  EXPECT_EQ(list.out.find("casino"), std::string::npos) << list.out;
  EXPECT_NE(readFile(dir_.path() / "wall.txt").find("a line from board B"), std::string::npos);
  EXPECT_NE(log().find("net: on the wall from 21:1/102.1: Dora: a line from board B"),
            std::string::npos)
      << log();
  EXPECT_NE(log().find("net: not shown, from 21:1/102.1: refused a line of Carl (matches "
                       "\"casino\")"),
            std::string::npos)
      << log();
  EXPECT_FALSE(fs::exists(dir_.path() / "pkt" / "00000001.pkt"));

  // Nothing new: the wall and its export stay as they are.
  std::string before = wall();
  EXPECT_EQ(run({"poll"}).status, 0);
  EXPECT_EQ(wall(), before);
}

TEST_F(PollTest, TheQueueGoesOutAndAnInboundThatCannotTakeItFails) {
  NetLine line;
  line.text = "queued by a visit";
  line.author = "Ann";
  line.time = 1760000000;
  std::string error;
  {
    auto state = NetState::open(module_ + ".SQLITE", error);
    ASSERT_TRUE(state) << error;
    ASSERT_TRUE(state->queueLine(line, kPoint, error)) << error;
  }
  writeNet((dir_.path() / "gone").string());
  ToolRun failed = run({"poll"});
  EXPECT_EQ(failed.status, 1);
  expectOneErrorLine(failed, "poll: not everything went through; ");
  EXPECT_NE(log().find("1 line stays queued for the next run"), std::string::npos) << log();

  writeNet(inbound());
  ToolRun sent = run({"poll"});
  EXPECT_EQ(sent.status, 0) << sent.err;
  EXPECT_EQ(packetsIn(inbound()).size(), 1u);
  EXPECT_NE(log().find("net: sent 1 line to 21:1/101"), std::string::npos) << log();
}

TEST_F(PollTest, AWallLinkedToNoBoardHasNothingToPoll) {
  fs::remove(module_ + ".NET");
  std::string before = wall();
  ToolRun r = run({"poll"});
  EXPECT_EQ(r.status, 1);
  expectOneErrorLine(r, "WALL.NET does not exist: this wall is linked to no other board");
  EXPECT_EQ(wall(), before);
}

}  // namespace
