// The point's side of the board: packets the tosser left in the outbound,
// read into the wall; the wall's own lines put into the inbound.
#include "ftn/outbound.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ftn/packet.h"
#include "ftn/wall_network.h"
#include "testing/scratch_dir.h"
#include "wall/wall_file.h"

namespace fs = std::filesystem;

namespace {

const FtnAddress kPoint{21, 1, 101, 1};
const FtnAddress kBoard{21, 1, 101, 0};

class PointTest : public ::testing::Test {
 public:
  PointTest() {
    fs::create_directories(dir_.path() / "in");
    fs::create_directories(dir_.path() / "pkt");
    settings_.address = kPoint;
    settings_.board = kBoard;
    settings_.password = "doorB1";
    settings_.inbound = (dir_.path() / "in").string();
    settings_.outbound = (dir_.path() / "out").string();
    settings_.origin = "Board A";
    settings_.state = module_ + ".SQLITE";
    settings_.mainZone = 21;
  }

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
      line.msgid = "21:1/102.1 " + std::string(8 - std::to_string(serial_).size(), '0') +
                   std::to_string(serial_);
      ++serial_;
      lines.push_back(line);
    }
    auto bytes =
        writePacket(PacketEnds{kBoard, to, "doorB1"}, "MURIVEX.WALL", "Board B", lines, 1700000000);
    return leaveBytes(std::string(bytes.begin(), bytes.end()), name);
  }
  std::string leaveBytes(const std::string& bytes, const std::string& name) {
    std::string path = (dir_.path() / "pkt" / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    fs::create_directories(fs::path(flowBase()).parent_path());
    std::ofstream(flowBase() + ".hlo", std::ios::app) << "^" << path << "\n";
    return path;
  }
  std::string flowBase() const { return pointFlowBase(settings_.outbound, 21, kPoint); }

  std::vector<std::string> wallTexts() {
    std::vector<std::string> texts;
    std::ifstream file(module_ + ".DAT", std::ios::binary);
    WallEntry entry;
    while (file.read(reinterpret_cast<char*>(&entry), sizeof entry)) texts.emplace_back(entry.text);
    return texts;
  }

  ScratchDir dir_{"ftn-point"};
  std::string module_ = (dir_.path() / "WALL").string();
  NetSettings settings_;
  std::string log_;
  int serial_ = 1;
};

}  // namespace

TEST_F(PointTest, TheFlowFileIsThePointsBinkleyName) {
  EXPECT_EQ(pointFlowBase("/o/out", 21, kPoint), "/o/out/00010065.pnt/00000001");
  EXPECT_EQ(pointFlowBase("/o/out/", 2, FtnAddress{21, 5020, 2, 300}),
            "/o/out.015/139c0002.pnt/0000012c");
}

TEST_F(PointTest, AGarbagePacketIsSetAsideAndTheLinesAroundItArrive) {
  std::string first = leave({"before"}, "00000001.pkt");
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
  leave({"once"}, "00000002.pkt");
  WallNetwork second = network();
  ASSERT_TRUE(second.open());
  PollSummary summary = second.poll();
  EXPECT_EQ(summary.duplicates, 1);
  EXPECT_EQ(summary.received, 0);
  EXPECT_EQ(wallTexts(), (std::vector<std::string>{"once"}));
}

TEST_F(PointTest, APacketForAnotherAddressIsLeftAlone) {
  std::string other = leave({"not ours"}, "00000001.pkt", FtnAddress{21, 1, 101, 2});
  WallNetwork net = network();
  ASSERT_TRUE(net.open());
  net.poll();
  EXPECT_TRUE(fs::exists(other));
  EXPECT_TRUE(wallTexts().empty());
  EXPECT_NE(log_.find("is not for this point"), std::string::npos) << log_;
}

TEST_F(PointTest, AReaderKilledBetweenStoringAndDeletingLosesAndRepeatsNothing) {
  std::string one = leave({"one"}, "00000001.pkt");
  leave({"two"}, "00000002.pkt");
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    afterPacketStored = [] { ::raise(SIGKILL); };
    WallNetwork net = network();
    if (net.open()) net.poll();
    ::_exit(0);
  }
  int status = 0;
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

TEST_F(PointTest, ATosserThatTookTheBusyFileMeanwhileIsWaitedForAndItsPacketRead) {
  leave({"first"}, "00000001.pkt");
  static PointTest* self;
  static std::thread tosser;
  self = this;
  afterPacketStored = [] {
    afterPacketStored = nullptr;
    // As crashmail does: its .bsy over ours (not exclusive), a packet listed
    // in the flow file it had open (now the renamed one), then its .bsy removed.
    std::string bsy = self->flowBase() + ".bsy";
    std::ofstream(bsy, std::ios::trunc) << "crashmail\n";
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
  tosser.join();
  afterPacketStored = nullptr;
  EXPECT_EQ(wallTexts(), (std::vector<std::string>{"first", "second"}));
  EXPECT_TRUE(fs::is_empty(dir_.path() / "pkt"));
  EXPECT_NE(log_.find("reading its flow file again"), std::string::npos) << log_;
}

TEST_F(PointTest, APostThatCannotReachTheInboundIsQueuedAndSentByTheNextRun) {
  settings_.inbound = (dir_.path() / "missing").string();
  WallEntry entry;
  std::memset(&entry, 0, sizeof entry);
  std::strcpy(entry.text, "kept");
  std::strcpy(entry.author, "Alice");
  setEntryTime(entry, 1234);
  {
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
  EXPECT_EQ(name.size(), 12u);
  EXPECT_EQ(name.substr(8), ".pkt");
  std::ifstream file(packets[0], std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  PacketRead read = readPacket(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                               PacketEnds{kPoint, kBoard, "doorB1"}, "MURIVEX.WALL");
  ASSERT_EQ(read.lines.size(), 1u) << read.error;
  EXPECT_EQ(read.lines[0].text, "kept");
  EXPECT_EQ(read.lines[0].time, 1234u);
  EXPECT_EQ(net.poll().sent, 0);  // never twice
}

TEST_F(PointTest, APollOfManyPacketsSavesTheWallOnceAndDeletesThemAfterward) {
  for (int i = 0; i < 30; ++i) leave({"line " + std::to_string(i)}, std::to_string(i) + ".pkt");
  static int saves;
  saves = 0;
  duringWallSave = [](bool replaced) { saves += replaced ? 1 : 0; };
  WallNetwork net = network();
  ASSERT_TRUE(net.open());
  PollSummary summary = net.poll();
  duringWallSave = nullptr;
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(summary.packets, 30);
  EXPECT_EQ(summary.shown, 30);
  EXPECT_EQ(wallTexts().size(), 9u);
  EXPECT_EQ(wallTexts().back(), "line 29");
  EXPECT_TRUE(fs::is_empty(dir_.path() / "pkt"));
}

// A poll killed in the middle of its wall save, then the line deleted by
// the sysop: the next poll neither loses the line nor brings it back.
TEST_F(PointTest, APollKilledDuringItsWallSaveNeitherLosesNorRevivesALine) {
  struct Case {
    bool killAfterReplace;
    std::vector<std::string> afterNextPoll;
  };
  for (const Case& c : {Case{false, {"from the board"}}, Case{true, {}}}) {
    SCOPED_TRACE(c.killAfterReplace ? "killed after the replace" : "killed before it");
    fs::remove_all(dir_.path());
    fs::create_directories(dir_.path() / "pkt");
    leave({"from the board"}, "00000001.pkt");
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
      OpenedWall opened = WallFile::open(module_);
      Wall wall;
      ASSERT_TRUE(opened.wallFile
                      ->change(wall,
                               [](Wall& now) {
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

TEST_F(PointTest, APollCalledOffLeavesTheRestListedForTheNextRun) {
  for (int i = 0; i < 5; ++i) leave({"line " + std::to_string(i)}, std::to_string(i) + ".pkt");
  WallNetwork net = network();
  ASSERT_TRUE(net.open());
  int asked = 0;
  net.keepGoing = [&] { return ++asked <= 2; };
  PollSummary summary = net.poll();
  EXPECT_TRUE(summary.stopped);
  EXPECT_EQ(summary.packets, 2);
  EXPECT_EQ(wallTexts(), (std::vector<std::string>{"line 0", "line 1"}));
  EXPECT_NE(log_.find("the rest of the packets wait for the next run"), std::string::npos);

  net.keepGoing = nullptr;
  summary = net.poll();
  EXPECT_EQ(summary.packets, 3);
  EXPECT_EQ(wallTexts().size(), 5u);
  EXPECT_TRUE(fs::is_empty(dir_.path() / "pkt"));
}
