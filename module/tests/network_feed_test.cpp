// A visit of a wall that is a point of its board (a network settings file
// beside the module): a saved line goes out as a packet or waits in the
// queue, the packets the board left for the point come onto the wall at the
// visit's start and on R, and the sysop's rules keep lines off it.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ftn/net_state.h"
#include "ftn/outbound.h"
#include "ftn/packet.h"
#include "ftn/wall_network.h"
#include "wall_fixture.h"

namespace wall {

namespace fs = std::filesystem;

namespace {

const ftn::FtnAddress kPoint{21, 1, 101, 1};
const ftn::FtnAddress kBoard{21, 1, 101, 0};

// Another node's write transaction on the network state, held until it goes.
class HeldState {
 public:
  // WAL mode is set before BEGIN because SQLite cannot change to it inside a transaction. BEGIN
  // IMMEDIATE takes the write lock at once, not at the first write, so other connections can still
  // read but not write. A failure shows only in ok(), so a test checks that before it relies on
  // the lock.
  explicit HeldState(const std::string& path) {
    ok_ = sqlite3_open(path.c_str(), &db_) == SQLITE_OK &&
          sqlite3_exec(db_, "PRAGMA journal_mode=WAL; BEGIN IMMEDIATE", nullptr, nullptr,
                       nullptr) == SQLITE_OK;
  }
  // Closing the connection rolls back the open transaction and so gives up the lock. SQLite can
  // hand out a handle even when opening failed, so the close is not tied to ok_.
  ~HeldState() { sqlite3_close(db_); }
  HeldState(const HeldState&) = delete;
  HeldState& operator=(const HeldState&) = delete;
  bool ok() const { return ok_; }

 private:
  sqlite3* db_ = nullptr;
  bool ok_ = false;
};

// A wall test with a network around it, all under the test's own directory: the point writes its
// packets into /in, and the board leaves its own in /pkt, listed in a flow file under /out. A test
// types a script of keys, runs a visit, then looks at the wall, the log, the packets and the
// queue. Files and state last from one visit to the next, so a line can wait in one and go out in
// another.
class NetworkFeedTest : public WallTest {
 protected:
  // Two templates are needed, as one test picks number 2 and the lines built by line() carry index
  // 1.
  void SetUp() override {
    WallTest::SetUp();
    writeTemplates({makeTemplate({0x0E}), makeTemplate({0x0B})});
    fs::create_directories(inbound());
    fs::create_directories(dir + "/pkt");
    writeNetSettings(inbound());
  }
  std::string inbound() const { return dir + "/in"; }
  // Tests call this again between visits to take the inbound away or bring it back. The password
  // has to agree with the one given to writePacket and readPacket.
  void writeNetSettings(const std::string& inboundDir) {
    writeFile(modulePath() + ".NET",
              "address = 21:1/101.1\nboard = 21:1/101\npassword = doorB1\n"
              "inbound = " +
                  inboundDir + "\noutbound = " + dir + "/out\npackets = " + dir +
                  "/pkt\norigin = Board A\n");
  }

  // A packet from the board to the point, one message a line, listed in the
  // point's flow file as the tosser lists it.
  void leavePacket(const std::vector<ftn::NetLine>& lines, const std::string& name) {
    // PacketEnds names the sender first, so here the board writes to the point. Tests that read
    // the point's own packets give the two addresses the other way round.
    auto bytes = ftn::writePacket(ftn::PacketEnds{kBoard, kPoint, "doorB1"}, "MURIVEX.WALL",
                                  "Board B", lines, 1700000000);
    std::string path = dir + "/pkt/" + name;
    writeFile(path, std::string(bytes.begin(), bytes.end()));
    std::string base = ftn::pointFlowBase(dir + "/out", 21, kPoint);
    fs::create_directories(fs::path(base).parent_path());
    // Opened to append, so several calls list their packets one under the other. In a flow file
    // the ^ asks for the packet to be deleted once it is handled, so a test can expect it gone
    // after the visit.
    std::ofstream(base + ".hlo", std::ios::app) << "^" << path << "\n";
  }
  // A line written on a third system, 21:1/102.1, that reaches the point through the board. The
  // serial sets the message ids apart: 3 gives "21:1/102.1 00000003". It must be a single digit
  // for the id to keep its eight places.
  static ftn::NetLine line(const std::string& text, const std::string& author, uint32_t time,
                           int serial) {
    ftn::NetLine l;
    l.text = text;
    l.author = author;
    l.time = time;
    l.templateIndex = 1;
    l.msgid = "21:1/102.1 0000000" + std::to_string(serial);
    l.from = ftn::FtnAddress{21, 1, 102, 1};
    l.boardName = "Board B";
    return l;
  }

  std::string screen() const {
    std::string all;
    for (const std::string& row : rows()) all += row + "\n";
    return all;
  }
  // The log runs on over the visits of a test, so a match can come from an earlier visit unless
  // the test notes the log's size first.
  std::string log() const {
    std::string all;
    for (const std::string& l : host.logLines()) all += l + "\n";
    return all;
  }
  std::vector<std::string> wallTexts() const {
    std::vector<std::string> texts;
    for (const board::WallEntry& e : wallOnDisk()) texts.push_back(textOf(e));
    return texts;
  }
  // The iterator throws if the directory is missing, and its order is not fixed, so tests check
  // the count before they take the first packet.
  std::vector<fs::path> packetsIn(const std::string& where) const {
    std::vector<fs::path> found;
    for (const auto& f : fs::directory_iterator(where))
      if (f.path().extension() == ".pkt") found.push_back(f.path());
    return found;
  }
  // -1 means that the state could not be opened, which keeps that apart from an empty queue, 0.
  int queued() {
    std::string error;
    auto state = ftn::NetState::open(modulePath() + ".SQLITE", error);
    return state ? state->queuedCount() : -1;
  }
};

}  // namespace

TEST_F(NetworkFeedTest, ALineTheInboundCannotTakeStaysOnTheWallIsQueuedAndGoesOutNextVisit) {
  writeWall({makeEntry("an older line", "Ann", 1600000000)});
  writeNetSettings(dir + "/missing-inbound");
  std::string shown;
  host.type("A");
  host.typeLine("posted while the board is down");
  host.typeLine("Bob");
  host.typeLine("2");
  // The waits are the menu, the line, the name, the template and the menu again, so the fifth
  // comes after the redraw that follows the save.
  lookAtWait(5, [&](const vhost::VirtualHost&) { shown = screen(); });
  host.type("Q");
  visit();
  EXPECT_NE(shown.find("posted while the board is down"), std::string::npos) << shown;
  EXPECT_EQ(wallTexts(),
            (std::vector<std::string>{"an older line", "posted while the board is down"}));
  EXPECT_NE(log().find("1 line stays queued for the next run"), std::string::npos) << log();
  EXPECT_EQ(queued(), 1);

  // The board's inbound is back: the next visit's start sends the queue.
  writeNetSettings(inbound());
  host.onWait = nullptr;
  waitsLookedAt_ = 0;
  host.type("Q");
  visit();
  EXPECT_EQ(queued(), 0);
  auto packets = packetsIn(inbound());
  ASSERT_EQ(packets.size(), 1u);
  std::ifstream file(packets[0], std::ios::binary);
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
  ftn::PacketRead read = ftn::readPacket(bytes.data(), bytes.size(),
                                         ftn::PacketEnds{kPoint, kBoard, "doorB1"}, "MURIVEX.WALL");
  ASSERT_EQ(read.fault, ftn::PacketFault::kNone) << read.error;
  ASSERT_EQ(read.lines.size(), 1u);
  EXPECT_EQ(read.lines[0].text, "posted while the board is down");
  EXPECT_EQ(read.lines[0].author, "Bob");
  // The caller types template numbers from 1 and the packet counts them from 0, so the 2 typed
  // above arrives as 1.
  EXPECT_EQ(read.lines[0].templateIndex, 1);
  EXPECT_NE(log().find("net: sent 1 line to 21:1/101"), std::string::npos) << log();
}

TEST_F(NetworkFeedTest, ASavedLineGoesOutAtOnce) {
  host.type("A");
  host.typeLine("straight to the board");
  host.typeLine("Bob");
  host.typeLine("1");
  host.type("Q");
  visit();
  EXPECT_EQ(packetsIn(inbound()).size(), 1u);
  EXPECT_EQ(queued(), 0);
}

// A poll (the sysop's, or another node's visit) the moment the door has
// said the line is saved: the line goes out once, under one MSGID.
TEST_F(NetworkFeedTest, ALinePolledForTheMomentItIsSavedGoesOutOnce) {
  bool polled = false;
  host.onLog = [&](const std::string& line) {
    if (polled || line.find("added a line") == std::string::npos) return;
    polled = true;
    ftn::NetSettingsRead net = ftn::readNetSettings(modulePath());
    ASSERT_EQ(net.error, "");
    ftn::WallNetwork poller(modulePath(), net.settings, [](const std::string&) {});
    ASSERT_TRUE(poller.open());
    poller.poll();
  };
  host.type("A");
  host.typeLine("said once");
  host.typeLine("Bob");
  host.typeLine("1");
  host.type("Q");
  visit();
  ASSERT_TRUE(polled);
  std::vector<std::string> msgids;
  for (const fs::path& packet : packetsIn(inbound())) {
    std::ifstream file(packet, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
    ftn::PacketRead read = ftn::readPacket(
        bytes.data(), bytes.size(), ftn::PacketEnds{kPoint, kBoard, "doorB1"}, "MURIVEX.WALL");
    for (const ftn::NetLine& sent : read.lines)
      if (sent.text == "said once") msgids.push_back(sent.msgid);
  }
  EXPECT_EQ(msgids.size(), 1u) << log();
}

TEST_F(NetworkFeedTest, PacketsForThePointShowAtTheStartAndOnRedraw) {
  writeWall({makeEntry("a local line", "Ann", 1600000000)});
  writeFile(modulePath() + ".CFG", "export = wall.txt\n");
  leavePacket({line("from the other board", "Carol", 1700000000, 1)}, "00000001.pkt");
  std::string first, afterRedraw, exportAtFirst;
  // The counter lives in the lambda and lasts from wait to wait. The first wait is the menu after
  // the start, the second the menu after R. The export is read at the first, to show that the
  // start had already written it.
  host.onWait = [&, waits = 0](const vhost::VirtualHost&) mutable {
    if (++waits == 1) {
      first = screen();
      exportAtFirst = readFile(dir + "/wall.txt");
      // Another packet arrives while the caller reads the wall.
      leavePacket({line("arrived during the visit", "Dave", 1700000100, 2)}, "00000002.pkt");
    } else {
      afterRedraw = screen();
    }
  };
  waitsLookedAt_ = 2;
  host.type("RQ");
  visit();
  EXPECT_NE(first.find("from the other board"), std::string::npos) << first;
  EXPECT_NE(first.find("Carol@Board B"), std::string::npos) << first;
  EXPECT_NE(exportAtFirst.find("from the other board"), std::string::npos) << exportAtFirst;
  EXPECT_NE(afterRedraw.find("arrived during the visit"), std::string::npos) << afterRedraw;
  EXPECT_EQ(wallTexts(), (std::vector<std::string>{"a local line", "from the other board",
                                                   "arrived during the visit"}));
  EXPECT_NE(readFile(dir + "/wall.txt").find("arrived during the visit"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir + "/pkt/00000001.pkt"));
  EXPECT_NE(log().find("net: on the wall from 21:1/102.1: Carol: from the other board"),
            std::string::npos)
      << log();
}

TEST_F(NetworkFeedTest, TheSysopsRulesKeepIncomingLinesOffTheWallAndTheLogSaysWhy) {
  writeWall({makeEntry("a local line", "Ann", 1600000000)});
  // A name alone holds back Bob even from another board, and name@board holds back Eve of that
  // board. A refused word matches whatever its capitals, so casino stops "cheap Casino tokens". Of
  // the four lines below only Dave's passes.
  writeFile(modulePath() + ".CFG", "read-only = Bob\nread-only = Eve@Board B\nrefuse = casino\n");
  leavePacket(
      {line("a twit speaks", "Bob", 1700000000, 1), line("as shown here", "Eve", 1700000001, 2),
       line("cheap Casino tokens", "Carol", 1700000002, 3),
       line("a fine line", "Dave", 1700000003, 4)},
      "00000001.pkt");
  std::string shown;
  lookAtWait(1, [&](const vhost::VirtualHost&) { shown = screen(); });
  host.type("Q");
  visit();
  EXPECT_EQ(wallTexts(), (std::vector<std::string>{"a local line", "a fine line"}));
  EXPECT_NE(shown.find("a fine line"), std::string::npos) << shown;
  for (const char* hidden : {"twit", "as shown", "Casino"})
    EXPECT_EQ(shown.find(hidden), std::string::npos) << hidden;
  for (const char* why :
       {"net: not shown, from 21:1/102.1: refused a line of Bob@Board B (read-only): \"a twit "
        "speaks\"",
        "net: not shown, from 21:1/102.1: refused a line of Eve@Board B (read-only)",
        "net: not shown, from 21:1/102.1: refused a line of Carol (matches \"casino\")"})
    EXPECT_NE(log().find(why), std::string::npos) << why << "\n" << log();

  // Kept off for good: the next visit does not bring them back.
  host.type("Q");
  visit();
  EXPECT_EQ(wallTexts(), (std::vector<std::string>{"a local line", "a fine line"}));
}

TEST_F(NetworkFeedTest, AWrongSettingsFileLeavesTheWallLocalAndSaysSo) {
  writeWall({makeEntry("a local line", "Ann", 1600000000)});
  // An address alone names no board, password or directories, so the visit must save the caller's
  // line and write no packet.
  writeFile(modulePath() + ".NET", "address = 21:1/101.1\n");
  host.type("A");
  host.typeLine("a local line all the same");
  host.typeLine("Bob");
  host.typeLine("1");
  host.type("Q");
  visit();
  EXPECT_EQ(wallTexts(), (std::vector<std::string>{"a local line", "a local line all the same"}));
  EXPECT_NE(log().find("the wall stays local this visit"), std::string::npos) << log();
  EXPECT_TRUE(packetsIn(inbound()).empty());
}

// Without `packets` the tosser's packet directory is read by no visit: the
// caller sees the wall as ever, and the node's log says once a visit (not
// once a packet, nor again on R) which key would have them read.
TEST_F(NetworkFeedTest, PacketsInADirectoryNotNamedLeaveTheScreenAsItIsAndAreLoggedOnceAVisit) {
  writeWall({makeEntry("a local line", "Ann", 1600000000)});
  writeFile(modulePath() + ".NET",
            "address = 21:1/101.1\nboard = 21:1/101\npassword = doorB1\ninbound = " + inbound() +
                "\noutbound = " + dir + "/out\norigin = Board A\n");
  std::string unlisted;
  lookAtWait(1, [&](const vhost::VirtualHost&) { unlisted = screen(); });
  host.type("Q");
  visit();
  leavePacket({line("never read", "Carol", 1700000000, 1)}, "00000001.pkt");
  leavePacket({line("nor this", "Carol", 1700000001, 2)}, "00000002.pkt");
  std::vector<std::string> shown;
  host.onWait = [&](const vhost::VirtualHost&) { shown.push_back(screen()); };
  waitsLookedAt_ = 2;
  host.type("RQ");
  visit();
  ASSERT_EQ(shown.size(), 2u);  // the wall, and the wall drawn again on R
  for (const std::string& one : shown) EXPECT_EQ(one, unlisted);
  std::size_t said = 0;
  const std::string advice = "add packets = " + fs::canonical(dir + "/pkt").string() + " to ";
  for (const std::string& l : host.logLines()) said += l.find(advice) != std::string::npos;
  EXPECT_EQ(said, 1u) << log();
  EXPECT_EQ(packetsIn(dir + "/pkt").size(), 2u);
}

TEST_F(NetworkFeedTest, AnOutboundHeldByTheTosserWaitsForTheNextVisit) {
  writeWall({makeEntry("a local line", "Ann", 1600000000)});
  leavePacket({line("held back a while", "Carol", 1700000000, 1)}, "00000001.pkt");
  // A .bsy file beside the flow file claims it for one program. The process id in it is this
  // test's own, so its owner is running throughout the visit.
  std::string busy = ftn::pointFlowBase(dir + "/out", 21, kPoint) + ".bsy";
  writeFile(busy, std::to_string(::getpid()) + " tosser\n");  // a live holder
  host.type("A");
  host.typeLine("added all the same");
  host.typeLine("Bob");
  host.typeLine("1");
  host.type("Q");
  visit();
  EXPECT_EQ(wallTexts(), (std::vector<std::string>{"a local line", "added all the same"}));
  EXPECT_NE(log().find("net: the outbound for the point is busy; the next run reads it"),
            std::string::npos)
      << log();
  EXPECT_EQ(packetsIn(inbound()).size(), 1u);  // sending needs no outbound

  fs::remove(busy);
  host.type("Q");
  visit();
  // The held line comes in last but is placed by its time, 1700000000: after the local line of
  // 1600000000 and before the typed line, which has the clock's time.
  EXPECT_EQ(wallTexts(),
            (std::vector<std::string>{"a local line", "held back a while", "added all the same"}));
}

// The merge keeps the newest nine lines; a caller's own line of this visit
// is never among those it pushes off, however many newer lines arrive.
TEST_F(NetworkFeedTest, ACallersNewLineStaysOnTheWallWhenNewerLinesArriveInTheVisit) {
  // The caller's line gets a time near now, and the board's nine run from now + 10 to now + 18.
  // The ten seconds leave room for a slow visit, so the caller's line is older than all nine and
  // by age alone would go.
  auto now = static_cast<uint32_t>(std::time(nullptr));
  std::string afterRedraw;
  // The packet is put down at the first menu, before A is typed, and read on R. Every later wait
  // writes over afterRedraw, so the screen after R is what remains.
  host.onWait = [&, waits = 0](const vhost::VirtualHost&) mutable {
    if (++waits == 1) {
      std::vector<ftn::NetLine> newer;
      for (int i = 0; i < board::kMaxWallEntries; ++i) {
        newer.push_back(line("newer line " + std::to_string(i), "Carol", now + 10 + i, i + 1));
      }
      leavePacket(newer, "00000001.pkt");
    } else {
      afterRedraw = screen();
    }
  };
  waitsLookedAt_ = 2;
  host.type("A");
  host.typeLine("my own line");
  host.typeLine("Bob");
  host.typeLine("1");
  host.type("RQ");
  visit();
  std::vector<std::string> texts = wallTexts();
  ASSERT_EQ(texts.size(), std::size_t{board::kMaxWallEntries});
  // The caller's line holds one of the nine places and stands first as the oldest. The other eight
  // go to lines from the board, ending with the newest, number 8.
  EXPECT_EQ(texts[0], "my own line");
  EXPECT_NE(afterRedraw.find("my own line"), std::string::npos) << afterRedraw;
  EXPECT_EQ(texts.back(), "newer line 8");
}

// A network state that cannot be used while a caller adds a line: the line
// stays on the wall, the log says it is not sent, and once the state is
// mended the next visit finds it and sends it, once.
TEST_F(NetworkFeedTest, ALineAddedWhileTheStateIsUnusableGoesOutOnceTheStateIsMended) {
  std::string state = modulePath() + ".SQLITE";
  struct Case {
    const char* name;
    std::function<bool()> spoil;  // false: this system cannot spoil it so
    std::function<void()> mend;
  };
  std::unique_ptr<HeldState> holder;
  std::vector<Case> cases = {
      {"garbage",
       [&] {
         writeFile(state, std::string(4096, 'x'));
         return true;
       },
       [&] { fs::remove(state); }},
      {"a link",
       [&] {
         fs::remove(state);
         // ::symlink, as std::filesystem makes no links on Windows; Wine
         // makes none at all.
         return ::symlink((dir + "/elsewhere.sqlite").c_str(), state.c_str()) == 0;
       },
       [&] { fs::remove(state); }},
      {"locked",
       [&] {
         holder = std::make_unique<HeldState>(state);
         EXPECT_TRUE(holder->ok());
         return true;
       },
       [&] { holder.reset(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Packets and wall start afresh in each case, so the one packet counted below can only be this
    // case's.
    for (const fs::path& p : packetsIn(inbound())) fs::remove(p);
    writeWall({makeEntry("an older line", "Ann", 1600000000)});
    std::size_t logFrom = host.logLines().size();
    if (!c.spoil()) {
#ifdef _WIN32
      std::printf("left out here, no symbolic links made: the state as %s\n", c.name);
      continue;
#else
      FAIL() << "the state cannot be made " << c.name;
#endif
    }
    host.type("A");
    host.typeLine(std::string("added with the state ") + c.name);
    host.typeLine("Bob");
    host.typeLine("1");
    host.type("Q");
    visit();
    std::string said;
    for (std::size_t i = logFrom; i < host.logLines().size(); ++i)
      said += host.logLines()[i] + "\n";
    // Either message will do, as the state can fail when it is opened or only when the line is put
    // in the queue.
    EXPECT_TRUE(said.find("net: the line is not sent") != std::string::npos ||
                said.find("net: the line could not be queued") != std::string::npos)
        << said;
    // The inbound is in order here, yet nothing goes out: a line is not sent while the state is
    // unusable.
    EXPECT_TRUE(packetsIn(inbound()).empty());

    c.mend();
    host.type("Q");
    visit();
    host.type("Q");
    visit();  // and never twice
    auto packets = packetsIn(inbound());
    ASSERT_EQ(packets.size(), 1u) << log();
    std::ifstream file(packets[0], std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
    ftn::PacketRead read = ftn::readPacket(
        bytes.data(), bytes.size(), ftn::PacketEnds{kPoint, kBoard, "doorB1"}, "MURIVEX.WALL");
    // One line, not two: the older line, on the wall before this caller's, is not sent.
    ASSERT_EQ(read.lines.size(), 1u) << read.error;
    EXPECT_EQ(read.lines[0].text, std::string("added with the state ") + c.name);
    EXPECT_EQ(read.lines[0].author, "Bob");
  }
  EXPECT_NE(log().find("net: a line of Bob added while the network state was out is queued now"),
            std::string::npos)
      << log();
}

// A file's time comes from a finer clock than time(), which dates a line, and
// can be a second ahead of it: a line saved in the moment after the settings
// file was written may be dated a second before the file. A state made anew
// still takes it for the link's.
TEST_F(NetworkFeedTest, ALineDatedInTheSecondBeforeTheSettingsFileIsTheLinks) {
  const std::string settings = modulePath() + ".NET";
  fs::last_write_time(settings, fs::last_write_time(settings) - std::chrono::seconds(60));
  struct stat st {};
  ASSERT_EQ(::stat(settings.c_str(), &st), 0);
  writeWall({makeEntry("saved as the link began", "Bob", static_cast<uint32_t>(st.st_mtime - 1)),
             makeEntry("saved long before", "Ann", static_cast<uint32_t>(st.st_mtime - 3600))});
  host.type("Q");
  visit();
  auto packets = packetsIn(inbound());
  ASSERT_EQ(packets.size(), 1u) << log();
  std::ifstream file(packets[0], std::ios::binary);
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
  ftn::PacketRead read = ftn::readPacket(bytes.data(), bytes.size(),
                                         ftn::PacketEnds{kPoint, kBoard, "doorB1"}, "MURIVEX.WALL");
  ASSERT_EQ(read.lines.size(), 1u) << read.error;
  EXPECT_EQ(read.lines[0].text, "saved as the link began");
}

TEST_F(NetworkFeedTest, WithTheStateLockedTheVisitShowsTheWallAndLeavesThePacketsForLater) {
  writeWall({makeEntry("a local line", "Ann", 1600000000)});
  // Five packets rather than one, so that a separate wait for the lock at each would show as five
  // log entries, not one.
  for (int i = 1; i <= 5; ++i)
    leavePacket({line("waiting " + std::to_string(i), "Carol", 1700000000 + i, i)},
                "0000000" + std::to_string(i) + ".pkt");
  ASSERT_GE(queued(), 0);  // the state made, then held by another node
  auto holder = std::make_unique<HeldState>(modulePath() + ".SQLITE");
  ASSERT_TRUE(holder->ok());
  std::string shown;
  lookAtWait(1, [&](const vhost::VirtualHost&) { shown = screen(); });
  host.type("Q");
  visit();
  // Drawn while the other node still holds the state, after one short wait on it.
  EXPECT_NE(shown.find("a local line"), std::string::npos) << shown;
  std::size_t locked = 0;
  for (const std::string& l : host.logLines()) locked += l.find("locked") != std::string::npos;
  EXPECT_EQ(locked, 1u) << log();
  EXPECT_EQ(packetsIn(dir + "/pkt").size(), 5u);

  holder.reset();
  host.type("Q");
  visit();
  // The local line and the five from the packets, 1 + 5: the visit that could not take them lost
  // none.
  EXPECT_EQ(wallTexts().size(), 6u);
  EXPECT_TRUE(packetsIn(dir + "/pkt").empty());
}

TEST_F(NetworkFeedTest, ACallerWhoHangsUpEndsTheNetworksWorkAndTheVisitAtOnce) {
  writeWall({makeEntry("a local line", "Ann", 1600000000)});
  for (int i = 1; i <= 5; ++i)
    leavePacket({line("waiting " + std::to_string(i), "Carol", 1700000000 + i, i)},
                "0000000" + std::to_string(i) + ".pkt");
  // The caller is gone before the visit starts. The wall is still drawn, but the packets stay
  // where they are for the next visit, which takes all five.
  host.hangUp();
  int waits = 0;
  host.onWait = [&](const vhost::VirtualHost&) { ++waits; };
  host.run(moduleMain, {modulePath()});
  host.onWait = nullptr;
  EXPECT_NE(screen().find("a local line"), std::string::npos) << screen();
  EXPECT_EQ(waits, 0);                 // it ended before waiting for a key
  EXPECT_TRUE(host.pauses().empty());  // and showed nobody the closing screen
  EXPECT_EQ(packetsIn(dir + "/pkt").size(), 5u);
  EXPECT_NE(log().find("Test Caller left Murivex"), std::string::npos) << log();

  host.type("Q");
  visit();
  EXPECT_EQ(wallTexts().size(), 6u);
}

// The tosser takes the outbound while the visit reads it, and the caller
// hangs up: the visit stops waiting for the tosser and ends at once.
TEST_F(NetworkFeedTest, ACallerWhoHangsUpWhileTheTosserHoldsTheOutboundEndsTheVisitAtOnce) {
  writeWall({makeEntry("a local line", "Ann", 1600000000)});
  leavePacket({line("read before the tosser came", "Carol", 1700000000, 1)}, "00000001.pkt");
  static vhost::VirtualHost* caller;
  static std::string busy;
  caller = &host;
  busy = ftn::pointFlowBase(dir + "/out", 21, kPoint) + ".bsy";
  ftn::afterPacketStored = [] {
    ftn::afterPacketStored = nullptr;
    writeFile(busy, "crashmail\n");
    caller->hangUp();
  };
  host.run(moduleMain, {modulePath()});
  ftn::afterPacketStored = nullptr;
  EXPECT_TRUE(host.pauses().empty());  // gone: no closing screen
  EXPECT_EQ(wallTexts(), (std::vector<std::string>{"a local line", "read before the tosser came"}));
  EXPECT_EQ(readFile(busy), "crashmail\n");
  EXPECT_NE(log().find("net: the rest of the packets wait for the next run"), std::string::npos)
      << log();
  EXPECT_EQ(log().find("busy"), std::string::npos) << log();
}

}  // namespace wall
