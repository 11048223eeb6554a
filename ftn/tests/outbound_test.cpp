// The point's side of the board: packets the tosser left in the outbound,
// read into the wall; the wall's own lines put into the inbound.
#include "ftn/outbound.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "board/wall_file.h"
#include "ftn/packet.h"
#include "ftn/wall_network.h"
#include "point_settings.h"
#include "testing/scratch_dir.h"

namespace ftn {

namespace fs = std::filesystem;

namespace {

const FtnAddress kPoint = kTestPoint;
const FtnAddress kBoard = kTestBoard;

// Each test gets its own scratch directory, where a flow file, packet files, the wall and the
// network database play out a tosser and a reader. Helpers plant packets as the board would, a
// WallNetwork polls them, and the checks read back files, the wall's records and the gathered log.
class PointTest : public ::testing::Test {
 public:
  PointTest() { settings_ = testPointSettings(dir_.path(), module_, "Board A"); }

  // Each call gives a new WallNetwork over the same module and settings, so a second one stands
  // for a later run and knows the earlier run only through the files. Its log lines are appended
  // to the fixture's log_, so one search covers every run in a test, and the fixture must outlive
  // the network.
  WallNetwork network() {
    return WallNetwork(module_, settings_,
                       [this](const std::string& line) { log_ += line + "\n"; });
  }

  // A packet from the board holding one line per text, listed in the point's flow file.
  std::string leave(const std::vector<std::string>& texts, const std::string& name,
                    FtnAddress to = kPoint) {
    std::vector<NetLine> lines;
    for (const std::string& text : texts) {
      NetLine line;
      line.text = text;
      line.author = "Bob";
      line.time = 1000 + serial_;
      // The serial is padded with zeros to eight digits: 7 gives 00000007, 12 gives 00000012. A
      // serial of more than eight digits would make the subtraction wrap around. As serial_ goes
      // on counting over all calls, each line has its own MSGID unless a test sets the counter
      // back.
      line.msgid = "21:1/102.1 " + std::string(8 - std::to_string(serial_).size(), '0') +
                   std::to_string(serial_);
      ++serial_;
      lines.push_back(line);
    }
    auto bytes =
        writePacket(PacketEnds{kBoard, to, "doorB1"}, "MURIVEX.WALL", "Board B", lines, 1700000000);
    return leaveBytes(std::string(bytes.begin(), bytes.end()), name);
  }
  // The packet directory must be there already, since ofstream creates none; only the flow file's
  // directory is made here. The flow file is opened for appending, so packets are listed in the
  // order of the calls, whatever their names.
  std::string leaveBytes(const std::string& bytes, const std::string& name) {
    std::string path = (dir_.path() / "pkt" / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    fs::create_directories(fs::path(flowBase()).parent_path());
    std::ofstream(flowBase() + ".hlo", std::ios::app) << "^" << path << "\n";
    return path;
  }
  // The path has no extension: tests add .hlo for the flow file, .hlo.murivex for its renamed form
  // and .bsy for the busy file.
  std::string flowBase() const { return pointFlowBase(settings_.outbound, 21, kPoint); }

  // The wall file is read as bare WallEntry records, past the network code, so the checks see what
  // is really on disk. A wall not yet written gives an empty list, and a cut-off last record is
  // dropped because its read fails.
  std::vector<std::string> wallTexts() {
    std::vector<std::string> texts;
    std::ifstream file(module_ + ".DAT", std::ios::binary);
    board::WallEntry entry;
    while (file.read(reinterpret_cast<char*>(&entry), sizeof entry)) texts.emplace_back(entry.text);
    return texts;
  }

  ScratchDir dir_{"ftn-point"};
  // Must stay below dir_: members are initialised in the order they are declared, and this one
  // takes its path from dir_. The constructor's body, which uses both, runs after them.
  std::string module_ = (dir_.path() / "WALL").string();
  NetSettings settings_;
  std::string log_;
  int serial_ = 1;
};

}  // namespace

TEST_F(PointTest, TheFlowFileIsThePointsBinkleyName) {
  // Net 1 and node 101 (hex 65) make 00010065.pnt, and point 1 makes 00000001. The address is in
  // the given zone, 21, so the outbound's name gets no suffix.
  EXPECT_EQ(pointFlowBase("/o/out", 21, kPoint), "/o/out/00010065.pnt/00000001");
  // Here the given zone is 2 and the address is in zone 21, so hex 015 is added to the outbound's
  // name, after the closing slash is dropped. Net 5020 is 139c, node 2 is 0002 and point 300 is
  // 12c.
  EXPECT_EQ(pointFlowBase("/o/out/", 2, FtnAddress{21, 5020, 2, 300}),
            "/o/out.015/139c0002.pnt/0000012c");
}

TEST_F(PointTest, AGarbagePacketIsSetAsideAndTheLinesAroundItArrive) {
  std::string first = leave({"before"}, "00000001.pkt");
  // The garbage is listed between two sound packets, so the test fails both when reading stops at
  // it and when it spoils what was read before it.
  std::string garbage = leaveBytes(std::string(300, '\x5a'), "00000002.pkt");
  std::string last = leave({"after", "and after"}, "00000003.pkt");
  WallNetwork net = network();
  ASSERT_TRUE(net.open());
  PollSummary summary = net.poll();
  EXPECT_EQ(wallTexts(), (std::vector<std::string>{"before", "after", "and after"}));
  EXPECT_EQ(summary.received, 3);
  EXPECT_EQ(summary.setAside, 1);
  EXPECT_FALSE(fs::exists(first));
  EXPECT_FALSE(fs::exists(last));
  EXPECT_FALSE(fs::exists(garbage));
  EXPECT_TRUE(fs::exists(garbage + ".bad"));
  EXPECT_NE(log_.find("packet 00000002.pkt set aside (.bad): "), std::string::npos) << log_;
  // After a poll that dealt with every packet nothing may remain beside the flow base: not the
  // flow file, not its renamed form, not the busy file.
  for (const char* flavour : {".hlo", ".hlo.murivex", ".bsy"}) {
    EXPECT_FALSE(fs::exists(flowBase() + flavour)) << flavour;
  }
}

TEST_F(PointTest, AResentPacketChangesNothing) {
  leave({"once"}, "00000001.pkt");
  WallNetwork net = network();
  ASSERT_TRUE(net.open());
  net.poll();
  serial_ = 1;  // the same MSGID again, as a rescan sends it
  // The packet has another name but the same MSGID as the first, so the MSGID is what makes it a
  // duplicate. The counts must show that, as an unchanged wall alone would not tell a duplicate
  // from an unread packet.
  leave({"once"}, "00000002.pkt");
  WallNetwork second = network();
  ASSERT_TRUE(second.open());
  PollSummary summary = second.poll();
  EXPECT_EQ(summary.duplicates, 1);
  EXPECT_EQ(summary.received, 0);
  EXPECT_EQ(wallTexts(), (std::vector<std::string>{"once"}));
}

TEST_F(PointTest, APacketForAnotherAddressIsLeftAlone) {
  // The packet is listed in point 1's flow file but addressed to point 2, so the address inside
  // the packet decides, not the place where it was listed.
  std::string other = leave({"not ours"}, "00000001.pkt", FtnAddress{21, 1, 101, 2});
  WallNetwork net = network();
  ASSERT_TRUE(net.open());
  net.poll();
  EXPECT_TRUE(fs::exists(other));
  EXPECT_TRUE(wallTexts().empty());
  EXPECT_NE(log_.find("is not for this point"), std::string::npos) << log_;
}

// A reader killed in the middle: a child process made by fork(), which
// Windows has not.
#ifndef _WIN32
TEST_F(PointTest, AReaderKilledBetweenStoringAndDeletingLosesAndRepeatsNothing) {
  std::string one = leave({"one"}, "00000001.pkt");
  leave({"two"}, "00000002.pkt");
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The hook is set in the child only, after the fork, so the parent's own poll further down runs
  // undisturbed. If the hook never fires, the child leaves with _exit and the WIFSIGNALED check
  // fails, so the test cannot pass without the kill.
  if (child == 0) {
    afterPacketStored = [] { ::raise(SIGKILL); };
    WallNetwork net = network();
    if (net.open()) net.poll();
    ::_exit(0);
  }
  int status = 0;
  // Besides giving the status, this reaps the child. Until then a killed process stays as a zombie
  // and its process id still counts as taken; afterwards the busy file names a reader that is
  // gone.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(fs::exists(flowBase() + ".bsy"));  // the dead reader's
  // The poll stores its packets together: both are on the wall, and neither
  // was deleted before the reader was killed.
  EXPECT_EQ(wallTexts(), (std::vector<std::string>{"one", "two"}));
  EXPECT_TRUE(fs::exists(one)) << "deleted before the reader was killed";

  WallNetwork net = network();
  ASSERT_TRUE(net.open());
  PollSummary summary = net.poll();
  EXPECT_EQ(wallTexts(), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(summary.duplicates, 2);  // both again, from the packets not yet deleted
  EXPECT_TRUE(fs::is_empty(dir_.path() / "pkt"));
  EXPECT_FALSE(fs::exists(flowBase() + ".bsy"));
}
#endif

TEST_F(PointTest, ATosserThatTookTheBusyFileMeanwhileIsWaitedForAndItsPacketRead) {
  leave({"first"}, "00000001.pkt");
  // The hook's lambda captures nothing, so it reaches the fixture and the thread through statics,
  // which have to be set again at the start of the test.
  static PointTest* self;
  static std::thread tosser;
  self = this;
  afterPacketStored = [] {
    // The hook clears itself first so that it acts once. The poll stores a second packet after the
    // tosser's visit, and a second firing would plant yet another packet and assign to a
    // std::thread that is still joinable, which ends the program.
    afterPacketStored = nullptr;
    // As crashmail does: its .bsy over ours (not exclusive), a packet listed
    // in the flow file it had open (now the renamed one), then its .bsy removed.
    std::string bsy = self->flowBase() + ".bsy";
    std::ofstream(bsy, std::ios::trunc) << "crashmail\n";
    // leave() also lists the packet in a new .hlo. That file is removed below, so the packet is
    // listed only in the renamed flow file, and the poll finds it only by reading that file again.
    std::string path = self->leave({"second"}, "00000002.pkt");
    std::ofstream(self->flowBase() + ".hlo.murivex", std::ios::app) << "^" << path << "\n";
    fs::remove(self->flowBase() + ".hlo");
    tosser = std::thread([bsy] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      fs::remove(bsy);
    });
  };
  WallNetwork net = network();
  ASSERT_TRUE(net.open());
  net.poll();
  // Joined before the checks, so the thread is done with the outbound when they look at it, and
  // the static thread is not left joinable.
  tosser.join();
  afterPacketStored = nullptr;
  EXPECT_EQ(wallTexts(), (std::vector<std::string>{"first", "second"}));
  EXPECT_TRUE(fs::is_empty(dir_.path() / "pkt"));
  EXPECT_NE(log_.find("reading its flow file again"), std::string::npos) << log_;
}

TEST_F(PointTest, APostThatCannotReachTheInboundIsQueuedAndSentByTheNextRun) {
  settings_.inbound = (dir_.path() / "missing").string();
  board::WallEntry entry;
  std::memset(&entry, 0, sizeof entry);
  std::strcpy(entry.text, "kept");
  std::strcpy(entry.author, "Alice");
  board::setEntryTime(entry, 1234);
  {
    // The first network lives in a block of its own and is destroyed before the inbound is made,
    // so the line can reach the next run only through what was saved on disk.
    WallNetwork net = network();
    ASSERT_TRUE(net.open());
    EXPECT_FALSE(net.post(entry));
  }
  EXPECT_NE(log_.find("1 line stays queued for the next run"), std::string::npos) << log_;
  fs::create_directories(settings_.inbound);
  WallNetwork net = network();
  ASSERT_TRUE(net.open());
  EXPECT_EQ(net.poll().sent, 1);
  std::vector<fs::path> packets;
  for (const auto& file : fs::directory_iterator(settings_.inbound)) packets.push_back(file.path());
  ASSERT_EQ(packets.size(), 1u);
  std::string name = packets[0].filename().string();
  // Eight characters and ".pkt" make the twelve.
  EXPECT_EQ(name.size(), 12u);
  EXPECT_EQ(name.substr(8), ".pkt");
  std::ifstream file(packets[0], std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The ends are the other way round than in leave(): this packet goes from the point to the
  // board. The time 1234 must come through both the queue and the packet unchanged.
  PacketRead read = readPacket(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                               PacketEnds{kPoint, kBoard, "doorB1"}, "MURIVEX.WALL");
  ASSERT_EQ(read.lines.size(), 1u) << read.error;
  EXPECT_EQ(read.lines[0].text, "kept");
  EXPECT_EQ(read.lines[0].time, 1234u);
  EXPECT_EQ(net.poll().sent, 0);  // never twice
}

namespace {

// Every table of the network database dropped through a connection of its
// own: the next statement of the wall's fails at once, as on a database that
// is damaged or was replaced.
void breakDatabase(const std::string& path) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // The names are gathered first and the tables dropped afterwards, because SQLite refuses to drop
  // a table while a SELECT is still running on the same connection. An ASSERT that fails in here
  // leaves only this helper; the test that called it runs on, marked as failed.
  std::vector<std::string> tables;
  sqlite3_exec(
      db, "SELECT name FROM sqlite_master WHERE type = 'table'",
      [](void* out, int, char** values, char**) {
        static_cast<std::vector<std::string>*>(out)->push_back(values[0]);
        return 0;
      },
      &tables, nullptr);
  for (const std::string& table : tables) {
    ASSERT_EQ(sqlite3_exec(db, ("DROP TABLE " + table).c_str(), nullptr, nullptr, nullptr),
              SQLITE_OK);
  }
  sqlite3_close(db);
}

// A file that cannot be opened gives an empty string, so a search in it finds nothing.
std::string fileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Sets both the access and the modification time to so many seconds ago; a negative number dates
// the file ahead, so -3600 is an hour from now. A symbolic link gets the time itself and its
// target is left as it was.
void makeOld(const std::string& path, int seconds) {
  timespec times[2];
  times[0].tv_sec = times[1].tv_sec = std::time(nullptr) - seconds;
  times[0].tv_nsec = times[1].tv_nsec = 0;
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

}  // namespace

TEST_F(PointTest, AsRootAFlowFileListedAgainIsTheOutboundsOwners) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  // The mailer runs as the outbound's user and must be able to rewrite the
  // flow file that lists what this run did not take.
  std::string other = leave({"not ours"}, "00000001.pkt", FtnAddress{21, 1, 101, 2});
  std::string outbound = fs::path(flowBase()).parent_path().string();
  // The directory gets an owner other than the process, which runs as root. A flow file written
  // back without a change of owner would be root's, and the checks below would see uid 0 instead
  // of 4242.
  ASSERT_EQ(::chown(outbound.c_str(), 4242, 4242), 0);
  WallNetwork net = network();
  ASSERT_TRUE(net.open());
  net.poll();
  struct stat st {};
  ASSERT_EQ(::lstat((flowBase() + ".hlo").c_str(), &st), 0) << log_;
  EXPECT_EQ(st.st_uid, 4242u);
  EXPECT_EQ(st.st_gid, 4242u);
  EXPECT_NE(fileText(flowBase() + ".hlo").find(other), std::string::npos);
}

TEST_F(PointTest, APacketThatCannotBeStoredStaysListedAndTheNextRunTakesIt) {
  std::string packet = leave({"kept for later"}, "00000001.pkt");
  {
    WallNetwork net = network();
    ASSERT_TRUE(net.open());
    // The tables go after open() has succeeded, so it is the poll that fails while storing, not
    // the opening of the network.
    breakDatabase(settings_.state);
    PollSummary summary = net.poll();
    EXPECT_FALSE(summary.ok);
    EXPECT_NE(log_.find("left for the next run"), std::string::npos) << log_;
  }
  EXPECT_TRUE(fs::exists(packet));
  EXPECT_NE(fileText(flowBase() + ".hlo").find(packet), std::string::npos)
      << "the packet is listed in no flow file";
  // The first and the last place of the message are the same only if it was logged once. The check
  // above has already shown that it is there, so two failed searches cannot pass for equal.
  EXPECT_EQ(log_.find("left for the next run"), log_.rfind("left for the next run"))
      << "tried more than once in one run: " << log_;

  // The database still has no tables at this point, so this open has to make them anew before the
  // packet can be stored.
  WallNetwork net = network();
  ASSERT_TRUE(net.open());
  EXPECT_TRUE(net.poll().ok);
  EXPECT_EQ(wallTexts(), (std::vector<std::string>{"kept for later"}));
  EXPECT_FALSE(fs::exists(packet));
  EXPECT_FALSE(fs::exists(flowBase() + ".hlo"));
}

TEST_F(PointTest, APersonsPostInTheEchoIsSkippedAndThePacketCountsAsRead) {
  std::string packet = leave({"a wall line", "another"}, "00000001.pkt");
  // The second message becomes what a mail reader posts: several lines, its
  // own kludges, no wall kludge.
  std::string bytes = fileText(packet);
  // Each search starts where the one before ended, and a search from npos gives npos again, so the
  // single check of `to` covers all three. The span runs from the second message's PID kludge up
  // to its tear line; its MSGID stays.
  std::size_t second = bytes.find("\x01MSGID: 21:1/102.1 00000002");
  std::size_t from = bytes.find("\x01PID:", second);
  std::size_t to = bytes.find("--- ", from);
  ASSERT_NE(to, std::string::npos);
  // The literal is split after \x01 because a hex escape takes every hex digit that follows, and
  // the C of CHRS would become part of it. The new text may differ in length, as a packed
  // message's text ends at a NUL and has no length field.
  bytes.replace(from, to - from,
                "\x01PID: GoldED+ 1.1.5\r\x01"
                "CHRS: LATIN-1 2\rHi all,\r\rwhat is this echo for?\r\rBob\r\r");
  std::ofstream(packet, std::ios::binary | std::ios::trunc) << bytes;
  WallNetwork net = network();
  ASSERT_TRUE(net.open());
  PollSummary summary = net.poll();
  EXPECT_TRUE(summary.ok);
  EXPECT_EQ(summary.setAside, 0);
  EXPECT_EQ(summary.skipped, 1);
  EXPECT_EQ(wallTexts(), (std::vector<std::string>{"a wall line"}));
  EXPECT_FALSE(fs::exists(packet));
  EXPECT_FALSE(fs::exists(packet + ".bad"));
  EXPECT_NE(log_.find("packet 00000001.pkt, message 2 by Bob is no wall line (no MURIVEX kludge"),
            std::string::npos)
      << log_;
}

TEST_F(PointTest, AFlowFileTakesPacketsOnlyFromThePointsOutboundAndThePacketDirectory) {
  fs::create_directories(dir_.path() / "elsewhere");
  fs::create_directories(fs::path(flowBase()).parent_path());
  std::string elsewhere = (dir_.path() / "elsewhere").string();
  // A sound packet for the point in another directory, and a file that is no packet.
  std::string stray = leave({"from elsewhere"}, "00000009.pkt");
  // The packet is sound and addressed to this point, so only its place can be the reason to refuse
  // it. leave() has listed it under its old path; that listing goes when the flow file is removed
  // below.
  fs::rename(stray, elsewhere + "/00000009.pkt");
  std::string victim = elsewhere + "/victim.pkt";
  std::ofstream(victim) << "not a packet";
  fs::create_symlink(elsewhere + "/00000009.pkt", dir_.path() / "pkt" / "00000008.pkt");
  fs::create_directory_symlink(elsewhere, dir_.path() / "pkt" / "sub");
  fs::remove(flowBase() + ".hlo");
  const std::string pkt = (dir_.path() / "pkt").string();
  const std::vector<std::string> planted = {
      pkt + "/../elsewhere/00000009.pkt",  // out of the directory by ".."
      victim,                              // another directory
      pkt + "/00000008.pkt",               // a link in the packet directory
      pkt + "/sub/00000009.pkt",           // through a linked directory
  };
  for (const std::string& path : planted)
    std::ofstream(flowBase() + ".hlo", std::ios::app) << "^" << path << "\n";
  // The good packets are listed after the planted ones, so a refused path must not end the reading
  // of the flow file.
  std::string good = leave({"from the tosser"}, "00000001.pkt");
  // The point's own outbound directory is a place packets may be, too.
  std::string own = leave({"from the outbound"}, "00000002.pkt");
  // leave() listed this packet under the packet directory, where it no longer is, so it is listed
  // once more under its new path.
  fs::rename(own, fs::path(flowBase()).parent_path() / "00000002.pkt");
  std::ofstream(flowBase() + ".hlo", std::ios::app)
      << "^" << (fs::path(flowBase()).parent_path() / "00000002.pkt").string() << "\n";

  WallNetwork net = network();
  ASSERT_TRUE(net.open());
  net.poll();
  EXPECT_EQ(wallTexts(), (std::vector<std::string>{"from the tosser", "from the outbound"}));
  EXPECT_FALSE(fs::exists(good));
  EXPECT_TRUE(fs::exists(elsewhere + "/00000009.pkt"));
  EXPECT_EQ(fileText(victim), "not a packet");
  EXPECT_FALSE(fs::exists(victim + ".bad"));
  EXPECT_TRUE(fs::is_symlink(dir_.path() / "pkt" / "00000008.pkt"));
  // Refused packets are not forgotten: every planted path must be listed in the flow file again,
  // spelled as it was.
  std::string listed = fileText(flowBase() + ".hlo");
  for (const std::string& path : planted)
    EXPECT_NE(listed.find("^" + path + "\n"), std::string::npos) << path;
  // The link is refused by itself; the packets outside in one line, which
  // names the directory that would have them read.
  EXPECT_NE(log_.find("'" + planted[2] + "' in the flow file is not read: it is a link"),
            std::string::npos)
      << log_;
  // Three of the four planted paths are counted here, the first by name and two as "more"; the
  // link has its own message. All three lead to the same real directory, so one hint is enough,
  // and canonical() gives its name without links or "..".
  EXPECT_NE(log_.find("3 packets in the flow file ('" + planted[0] +
                      "' and 2 more) are not read: they are outside the point's outbound and "
                      "`packets` (" +
                      pkt + "); set packets = " + fs::canonical(elsewhere).string() + " in " +
                      module_ + ".NET if that is where the tosser keeps its packets"),
            std::string::npos)
      << log_;
}

// A busy file no reader of ours holds: stale ones are cleared whatever they
// hold, a fresh one is waited on and the packets are left to the next run.
TEST_F(PointTest, AStaleBusyFileIsClearedWhateverItHoldsAndAFreshOneIsWaitedOn) {
  // Each case makes its busy file with `make`, dates it by `age` and says whether the poll should
  // get past it. The empty file is made with braces because std::ofstream(bsy); would declare a
  // variable named bsy instead of opening the file.
  struct Case {
    const char* what;
    std::function<void(const std::string& bsy)> make;
    int age;  // seconds; negative: in the future
    bool read;
  } cases[] = {
      {"empty, stale", [](const std::string& bsy) { std::ofstream{bsy}; }, 400, true},
      {"junk, stale", [](const std::string& bsy) { std::ofstream(bsy) << "\x01junk"; }, 400, true},
      {"a live process of another, stale",
       [](const std::string& bsy) { std::ofstream(bsy) << "1 murivex 0123456789abcdef\n"; }, 400,
       true},
      {"a link, stale",
       [this](const std::string& bsy) { fs::create_symlink(dir_.path() / "target", bsy); }, 400,
       true},
      {"dated an hour ahead", [](const std::string& bsy) { std::ofstream(bsy) << "x"; }, -3600,
       true},
      {"junk, fresh", [](const std::string& bsy) { std::ofstream(bsy) << "junk"; }, 10, false},
  };
  std::ofstream(dir_.path() / "target") << "the link's target";
  int serial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log_.clear();
    std::string text = "line " + std::to_string(++serial);
    std::string packet = leave({text}, "0000000" + std::to_string(serial) + ".pkt");
    std::string bsy = flowBase() + ".bsy";
    c.make(bsy);
    // The date is set last, since writing the busy file would make it fresh again.
    makeOld(bsy, c.age);
    WallNetwork net = network();
    net.busyWaitMilliseconds = 100;
    ASSERT_TRUE(net.open());
    PollSummary summary = net.poll();
    EXPECT_TRUE(summary.ok) << log_;
    EXPECT_EQ(!fs::exists(packet), c.read) << log_;
    EXPECT_EQ(summary.busy, !c.read);
    // symlink_status looks at the busy file itself, so a link counts as there even if its target
    // were gone. The target's text is checked after the loop: clearing a link must not touch what
    // it points to.
    EXPECT_EQ(fs::exists(fs::symlink_status(bsy)), !c.read);
    if (!c.read) fs::remove(bsy);
  }
  EXPECT_EQ(fileText((dir_.path() / "target").string()), "the link's target");
  // The cases share one wall. Five of the six packets are read; the last one, behind the fresh
  // busy file, is still waiting.
  EXPECT_EQ(wallTexts().size(), 5u);
}

TEST_F(PointTest, AStaleBusyFileThatCannotBeClearedFailsThePoll) {
  std::string packet = leave({"waits"}, "00000001.pkt");
  std::string bsy = flowBase() + ".bsy";
  // A directory with something in it cannot be removed by a plain delete, which makes a busy file
  // that stays in the way even for root. It is dated afterwards, because making the inner
  // directory renews the date of the outer one.
  fs::create_directories(fs::path(bsy) / "inside");
  makeOld(bsy, 400);
  WallNetwork net = network();
  ASSERT_TRUE(net.open());
  PollSummary summary = net.poll();
  EXPECT_FALSE(summary.ok);
  EXPECT_TRUE(summary.busy);
  EXPECT_TRUE(fs::exists(packet));
  EXPECT_TRUE(fs::is_directory(fs::path(bsy) / "inside"));
  EXPECT_NE(log_.find("cannot be cleared"), std::string::npos) << log_;
}

// Another holder's busy file at our name, even one with our bytes, is not
// ours to delete: the reader waits until its holder is done with it.
TEST_F(PointTest, ABusyFileThatIsNotTheOneTheReaderMadeIsNeverDeletedByIt) {
  leave({"first"}, "00000001.pkt");
  static PointTest* self;
  static std::thread holder;
  static bool releasedByItsHolder;
  self = this;
  releasedByItsHolder = false;
  afterPacketStored = [] {
    afterPacketStored = nullptr;
    std::string bsy = self->flowBase() + ".bsy";
    // The copy has the same bytes but is another file, and the rename puts it in place of the
    // reader's in one step. A reader that compared only the contents would take it for its own and
    // delete it.
    std::string copy = bsy + ".copy";
    std::ofstream(copy) << fileText(bsy);
    fs::rename(copy, bsy);
    holder = std::thread([bsy] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      // The rename succeeds only if the busy file is still there after 300 ms, so its result shows
      // whether the reader deleted it. The flag is read after join(), which makes the thread's
      // write visible.
      releasedByItsHolder = ::rename(bsy.c_str(), (bsy + ".done").c_str()) == 0;
    });
  };
  WallNetwork net = network();
  ASSERT_TRUE(net.open());
  net.poll();
  holder.join();
  afterPacketStored = nullptr;
  EXPECT_TRUE(releasedByItsHolder) << "the reader deleted a busy file it did not make";
  EXPECT_EQ(wallTexts(), (std::vector<std::string>{"first"}));
  EXPECT_FALSE(fs::exists(flowBase() + ".bsy"));
}

TEST_F(PointTest, APollOfManyPacketsSavesTheWallOnceAndDeletesThemAfterward) {
  for (int i = 0; i < 30; ++i) leave({"line " + std::to_string(i)}, std::to_string(i) + ".pkt");
  static int saves;
  saves = 0;
  // The hook is called with false as well as true during a save; only the calls with true, when
  // the new file has replaced the wall, count as saves.
  duringWallSave = [](bool replaced) { saves += replaced ? 1 : 0; };
  WallNetwork net = network();
  ASSERT_TRUE(net.open());
  PollSummary summary = net.poll();
  duringWallSave = nullptr;
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(summary.packets, 30);
  EXPECT_EQ(summary.shown, 30);
  // All 30 lines count as shown, but the wall ends with nine, the newest last. Sorted by name,
  // 9.pkt would come after 29.pkt, so the last line also shows that packets are not taken in the
  // order of their names.
  EXPECT_EQ(wallTexts().size(), 9u);
  EXPECT_EQ(wallTexts().back(), "line 29");
  EXPECT_TRUE(fs::is_empty(dir_.path() / "pkt"));
}

#ifndef _WIN32  // fork(), as above
// A poll killed in the middle of its wall save, then the line deleted by
// the sysop: the next poll neither loses the line nor brings it back.
TEST_F(PointTest, APollKilledDuringItsWallSaveNeitherLosesNorRevivesALine) {
  struct Case {
    bool killAfterReplace;
    std::vector<std::string> afterNextPoll;
  };
  // Killed before the replace, the line never reached the wall and the next poll must show it.
  // Killed after it, the line was on the wall, the test deletes it, and the next poll must leave
  // the wall empty although the packet is still there to be read.
  for (const Case& c : {Case{false, {"from the board"}}, Case{true, {}}}) {
    SCOPED_TRACE(c.killAfterReplace ? "killed after the replace" : "killed before it");
    // This also removes the database and the wall of the case before, so each case starts from
    // nothing. The packet directory has to be made again, as leave() does not make it.
    fs::remove_all(dir_.path());
    fs::create_directories(dir_.path() / "pkt");
    leave({"from the board"}, "00000001.pkt");
    // Static, as the hook captures nothing, and set before the fork so that the child's copy holds
    // the value of this case.
    static bool killAfter;
    killAfter = c.killAfterReplace;
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      duringWallSave = [](bool replaced) {
        if (replaced == killAfter) ::raise(SIGKILL);
      };
      WallNetwork net = network();
      if (net.open()) net.poll();
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    if (c.killAfterReplace) {
      ASSERT_EQ(wallTexts(), (std::vector<std::string>{"from the board"}));
      board::OpenedWall opened = board::WallFile::open(module_);
      board::Wall wall;
      ASSERT_TRUE(opened.wallFile
                      ->change(wall,
                               [](board::Wall& now) {
                                 // Emptying the wall stands for the sysop's deletion.
                                 now.wallCount = 0;
                                 return true;
                               })
                      .ok);
    } else {
      ASSERT_TRUE(wallTexts().empty());
    }
    fs::remove(flowBase() + ".bsy");  // the dead reader's, as its PID would clear it
    WallNetwork net = network();
    ASSERT_TRUE(net.open());
    net.poll();
    EXPECT_EQ(wallTexts(), c.afterNextPoll);
    EXPECT_TRUE(fs::is_empty(dir_.path() / "pkt"));
  }
}
#endif

TEST_F(PointTest, APollCalledOffLeavesTheRestListedForTheNextRun) {
  for (int i = 0; i < 5; ++i) leave({"line " + std::to_string(i)}, std::to_string(i) + ".pkt");
  WallNetwork net = network();
  ASSERT_TRUE(net.open());
  int asked = 0;
  // Says yes twice and no from the third question on, so two of the five packets are read and
  // three stay listed.
  net.keepGoing = [&] { return ++asked <= 2; };
  PollSummary summary = net.poll();
  EXPECT_TRUE(summary.stopped);
  EXPECT_EQ(summary.packets, 2);
  EXPECT_EQ(wallTexts(), (std::vector<std::string>{"line 0", "line 1"}));
  EXPECT_NE(log_.find("the rest of the packets wait for the next run"), std::string::npos);

  // The same network polls again without the hook and takes just the three left over; with the
  // first two, all five lines are on the wall.
  net.keepGoing = nullptr;
  summary = net.poll();
  EXPECT_EQ(summary.packets, 3);
  EXPECT_EQ(wallTexts().size(), 5u);
  EXPECT_TRUE(fs::is_empty(dir_.path() / "pkt"));
}

// The wait for a tosser that took the busy file is part of the poll: called
// off (the door's time up, its caller gone), it ends at once and leaves the
// renamed flow file, and the tosser's busy file, as they are.
TEST_F(PointTest, AWaitForTheTosserEndsWhenThePollIsCalledOff) {
  leave({"first"}, "00000001.pkt");
  static PointTest* self;
  static bool tosserHolds;
  self = this;
  tosserHolds = false;
  afterPacketStored = [] {
    afterPacketStored = nullptr;
    std::ofstream(self->flowBase() + ".bsy", std::ios::binary | std::ios::trunc) << "crashmail\n";
    std::string path = self->leave({"second"}, "00000002.pkt");
    std::ofstream(self->flowBase() + ".hlo.murivex", std::ios::binary | std::ios::app)
        << "^" << path << "\n";
    fs::remove(self->flowBase() + ".hlo");
    tosserHolds = true;
  };
  WallNetwork net = network();
  ASSERT_TRUE(net.open());
  net.busyWaitMilliseconds = 0;
  int askedWhileHeld = 0;
  net.keepGoing = [&] {
    // Until the hook above has put the tosser's busy file in place the poll may go on. From then
    // on the answer is no, and the count shows that the wait asked once and ended there.
    if (!tosserHolds) return true;
    ++askedWhileHeld;
    return false;  // the time is up once the tosser holds the outbound
  };
  PollSummary summary = net.poll();
  afterPacketStored = nullptr;
  EXPECT_EQ(askedWhileHeld, 1);
  EXPECT_TRUE(summary.stopped);
  // A wait that was called off is reported as stopped, not as busy, and it is no failure either.
  EXPECT_FALSE(summary.busy);
  EXPECT_TRUE(summary.ok) << log_;
  EXPECT_EQ(fileText(flowBase() + ".bsy"), "crashmail\n");
  EXPECT_TRUE(fs::exists(flowBase() + ".hlo.murivex"));
  EXPECT_EQ(wallTexts(), (std::vector<std::string>{"first"}));
  EXPECT_NE(log_.find("the rest of the packets wait for the next run"), std::string::npos) << log_;

  fs::remove(flowBase() + ".bsy");  // the tosser done
  net.keepGoing = nullptr;
  // The next poll has to start from the renamed flow file, the only one that still lists the
  // second packet. It counts one packet, so the first is not read again.
  summary = net.poll();
  EXPECT_EQ(summary.packets, 1);
  EXPECT_EQ(wallTexts(), (std::vector<std::string>{"first", "second"}));
  EXPECT_TRUE(fs::is_empty(dir_.path() / "pkt"));
}

}  // namespace ftn
