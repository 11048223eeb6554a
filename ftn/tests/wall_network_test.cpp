// What a wall takes from its board's network and what it refuses: lines
// under MSGIDs that were seen before with other content, lines that claim
// this wall's address, board names, and lines dated ahead of this board's
// clock. Real packets in a scratch outbound, a real wall file and database.
#include "ftn/wall_network.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>

#include "board/wall_file.h"
#include "ftn/net_state.h"
#include "ftn/outbound.h"
#include "ftn/packet.h"
#include "point_settings.h"
#include "testing/scratch_dir.h"

namespace ftn {

namespace fs = std::filesystem;

namespace {

const FtnAddress kPoint = kTestPoint;
const FtnAddress kBoard = kTestBoard;
const FtnAddress kOther{21, 1, 102, 1};

class WallNetworkTest : public ::testing::Test {
 public:
  WallNetworkTest() { settings_ = testPointSettings(dir_.path(), module_, "The Rusty Modem BBS"); }

  PollSummary poll() {
    WallNetwork net(module_, settings_, [this](const std::string& line) { log_ += line + "\n"; });
    EXPECT_TRUE(net.open());
    return net.poll();
  }

  static NetLine line(const std::string& text, uint32_t time, const std::string& serial,
                      FtnAddress from = kOther, const std::string& board = "Board B") {
    NetLine l;
    l.text = text;
    l.author = "Bob";
    l.time = time;
    l.from = from;
    l.msgid = formatFtnAddress(from) + " " + serial;
    l.boardName = board;
    return l;
  }

  // A packet from the board to the point, listed in the point's flow file.
  // Each line is signed with its own MSGID's address and its board's name.
  void leave(const std::vector<NetLine>& lines) {
    std::vector<uint8_t> bytes;
    for (const NetLine& l : lines) {
      auto one = writePacket(PacketEnds{kBoard, kPoint, "doorB1"}, "MURIVEX.WALL", l.boardName, {l},
                             1700000000);
      if (bytes.empty()) {
        bytes.assign(one.begin(), one.end() - 2);
      } else {
        bytes.insert(bytes.end(), one.begin() + kPacketHeaderSize, one.end() - 2);
      }
    }
    bytes.push_back(0);
    bytes.push_back(0);
    std::string path = (dir_.path() / "pkt" / (std::to_string(++packets_) + ".pkt")).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    std::string base = pointFlowBase(settings_.outbound, 21, kPoint);
    fs::create_directories(fs::path(base).parent_path());
    std::ofstream(base + ".hlo", std::ios::app) << "^" << path << "\n";
  }

  std::vector<board::WallEntry> wall() {
    std::vector<board::WallEntry> entries;
    std::ifstream file(module_ + ".DAT", std::ios::binary);
    board::WallEntry entry;
    while (file.read(reinterpret_cast<char*>(&entry), sizeof entry)) entries.push_back(entry);
    return entries;
  }
  std::vector<std::string> wallTexts() {
    std::vector<std::string> texts;
    for (const board::WallEntry& e : wall()) texts.push_back(textOf(e));
    return texts;
  }
  bool logHas(const std::string& text) const { return log_.find(text) != std::string::npos; }

  ScratchDir dir_{"ftn-wall-network"};
  std::string module_ = (dir_.path() / "WALL").string();
  NetSettings settings_;
  std::string log_;
  int packets_ = 0;
};

}  // namespace

// A peer that sends a line first under another wall's MSGID censors the real
// one: every wall drops it as a duplicate. The log says so.
TEST_F(WallNetworkTest, AMsgidArrivingAgainWithOtherContentIsLoggedAndTheFirstLineStays) {
  leave({line("the first seen", 1000, "0000002a")});
  poll();
  NetLine altered = line("the real line", 1000, "0000002a");
  NetLine resent = line("the first seen", 1000, "0000002a");
  leave({altered, resent});
  PollSummary summary = poll();
  EXPECT_EQ(summary.duplicates, 2);
  EXPECT_EQ(wallTexts(), (std::vector<std::string>{"the first seen"}));
  EXPECT_TRUE(logHas("MSGID 21:1/102.1 0000002a: another text than the line first seen under it"))
      << log_;
  // The plain resend is a duplicate and nothing more.
  std::size_t named = 0;
  for (std::size_t at = 0; (at = log_.find("0000002a:", at)) != std::string::npos; ++at) ++named;
  EXPECT_EQ(named, 1u) << log_;
}

// A caller's add that pushes a line off the wall: the history no longer
// holds the pushed-off line as shown, from that save on, and an idle poll
// keeps it so.
TEST_F(WallNetworkTest, TheHistoryFollowsTheWallAtEverySave) {
  board::OpenedWall opened = board::WallFile::open(module_);
  ASSERT_TRUE(opened.wallFile);
  WallNetwork net(module_, settings_, [this](const std::string& l) { log_ += l + "\n"; });
  ASSERT_TRUE(net.open());
  std::string error;
  auto state = NetState::open(settings_.state, error);
  ASSERT_TRUE(state) << error;
  for (int i = 0; i < 10; ++i) {
    board::WallEntry own;
    std::memset(&own, 0, sizeof own);
    std::snprintf(own.text, sizeof own.text, "own line %d", i);
    std::strcpy(own.author, "Alice");
    board::setEntryTime(own, 1000 + i);
    board::Wall now;
    // As the door saves and posts a caller's line, under the wall's lock.
    opened.wallFile->change(
        now, [&](board::Wall& w) { return board::appendEntry(w, own); }, "Alice",
        [&] { net.post(own); });
    EXPECT_EQ(state->linesOnWall().size(), std::min<std::size_t>(i + 1, 9)) << "after line " << i;
  }
  poll();
  EXPECT_EQ(state->linesOnWall().size(), 9u);
}

// A line the sysop deleted from the wall is offered again to no board, though
// no poll told the history of the deletion before its later offer fell due.
TEST_F(WallNetworkTest, ALineDeletedFromTheWallIsNotOfferedAgain) {
  settings_.reofferAfter = {3600};
  board::OpenedWall opened = board::WallFile::open(module_);
  ASSERT_TRUE(opened.wallFile);
  std::vector<board::WallEntry> posted;
  {
    WallNetwork net(module_, settings_, [this](const std::string& l) { log_ += l + "\n"; });
    ASSERT_TRUE(net.open());
    for (const char* text : {"stays on the wall", "deleted by the sysop"}) {
      board::WallEntry own;
      std::memset(&own, 0, sizeof own);
      std::strcpy(own.text, text);
      std::strcpy(own.author, "Alice");
      board::setEntryTime(own, 1000);
      board::Wall now;
      opened.wallFile->change(
          now, [&](board::Wall& w) { return board::appendEntry(w, own); }, "Alice",
          [&] { net.post(own); });
      posted.push_back(own);
    }
  }
  board::Wall now;
  opened.wallFile->change(now, [&](board::Wall& w) { return board::removeEntry(w, posted[1]); });
  for (const auto& f : fs::directory_iterator(settings_.inbound)) fs::remove(f.path());
  // Both first offered two hours ago.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(settings_.state.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, "UPDATE history SET at = at - 7200", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  poll();
  std::vector<std::string> offered;
  for (const auto& f : fs::directory_iterator(settings_.inbound)) {
    std::ifstream file(f.path(), std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
    PacketRead read = readPacket(bytes.data(), bytes.size(), PacketEnds{kPoint, kBoard, "doorB1"},
                                 "MURIVEX.WALL");
    for (const NetLine& l : read.lines) {
      EXPECT_NE(l.first, "") << l.text;
      offered.push_back(l.text);
    }
  }
  EXPECT_EQ(offered, (std::vector<std::string>{"stays on the wall"})) << log_;
}

TEST_F(WallNetworkTest, ALineUnderThisWallsAddressThatItDidNotSendIsDropped) {
  board::WallEntry own;
  std::memset(&own, 0, sizeof own);
  std::strcpy(own.text, "posted here");
  std::strcpy(own.author, "Alice");
  board::setEntryTime(own, 1000);
  {
    WallNetwork net(module_, settings_, [this](const std::string& l) { log_ += l + "\n"; });
    ASSERT_TRUE(net.open());
    ASSERT_TRUE(net.post(own));
  }
  // The line as it went out, and back from the board as the tosser sends it.
  auto sent = fs::directory_iterator(settings_.inbound)->path();
  std::ifstream file(sent, std::ios::binary);
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
  PacketRead read =
      readPacket(bytes.data(), bytes.size(), PacketEnds{kPoint, kBoard, "doorB1"}, "MURIVEX.WALL");
  ASSERT_EQ(read.lines.size(), 1u) << read.error;
  NetLine back = read.lines[0];
  NetLine forgedText = back;
  forgedText.text = "words put in Alice's mouth";
  NetLine forgedSerial = back;
  char& first = forgedSerial.msgid[formatFtnAddress(kPoint).size() + 1];
  first = first == '0' ? '1' : '0';
  leave({back, forgedText, forgedSerial});
  PollSummary summary = poll();
  EXPECT_EQ(summary.received, 0);
  EXPECT_EQ(summary.duplicates, 3);
  EXPECT_TRUE(wallTexts().empty());
  EXPECT_TRUE(logHas("MSGID " + back.msgid +
                     " is one of this wall's lines, with another text than it was sent with"))
      << log_;
  EXPECT_TRUE(logHas("MSGID " + forgedSerial.msgid +
                     " is this wall's address, but not a line it sent (or still holds)"))
      << log_;
  EXPECT_EQ(log_.find("MSGID " + back.msgid + " is one"), log_.rfind("MSGID " + back.msgid))
      << "the real line back is only a duplicate\n"
      << log_;
}

// The board's name comes from the sender's Origin line, which anyone writes.
TEST_F(WallNetworkTest, ABoardsNameShowsOnlyForTheBoardItBelongsTo) {
  const FtnAddress third{21, 1, 103, 1};
  const FtnAddress neighbour{21, 1, 101, 2};  // another point of this board
  struct Case {
    NetLine line;
    std::string shown;
  } cases[] = {
      {line("b1", 1001, "00000001", kOther, "Board B"), "Bob@Board B"},
      {line("c1", 1002, "00000001", third, "The Rusty Modem BBS"), "Bob@21:1/103"},
      {line("c2", 1003, "00000002", third, "the rusty  MODEM bbs"), "Bob@21:1/103"},
      {line("c3", 1004, "00000003", third, "The Rusty Modem Xyz"), "Bob@21:1/103"},
      {line("c4", 1005, "00000004", third, "Board B"), "Bob@21:1/103"},
      {line("c5", 1006, "00000005", third, "Board C"), "Bob@Board C"},
      {line("b2", 1007, "00000002", kOther, "Board B"), "Bob@Board B"},
      {line("n1", 1008, "00000001", neighbour, "The Rusty Modem BBS"), "Bob@The Rusty Modem BBS"},
  };
  std::vector<NetLine> lines;
  for (const Case& c : cases) lines.push_back(c.line);
  leave(lines);
  poll();
  std::vector<board::WallEntry> entries = wall();
  ASSERT_EQ(entries.size(), std::size(cases));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(board::authorOf(entries[i]), cases[i].shown) << board::textOf(entries[i]);
  }
  EXPECT_TRUE(
      logHas("net: from 21:1/103.1, the board's name \"The Rusty Modem BBS\" is "
             "21:1/101's; shown as 21:1/103"))
      << log_;
}

// A board whose clock runs fast must not hold the top of every wall.
TEST_F(WallNetworkTest, ALineDatedAheadOfThisClockIsPlacedAsItArrives) {
  auto now = static_cast<uint32_t>(std::time(nullptr));
  leave({line("an hour fast", now + 3600, "00000001"), line("dated 2106", 0xFFFFFFFFu, "00000002"),
         line("a minute fast", now + 60, "00000003")});
  poll();
  auto after = static_cast<uint32_t>(std::time(nullptr));
  std::vector<board::WallEntry> entries = wall();
  ASSERT_EQ(entries.size(), 3u);
  for (const board::WallEntry& e : entries) {
    auto when = static_cast<uint32_t>(entryTime(e));
    if (textOf(e) == "a minute fast") {
      EXPECT_EQ(when, now + 60);  // within the boards' clock margin: as sent
    } else {
      EXPECT_GE(when, now) << textOf(e);
      EXPECT_LE(when, after) << textOf(e);
    }
  }
  EXPECT_TRUE(
      logHas("net: from 21:1/102.1, MSGID 21:1/102.1 00000002 is dated 2106-02-07 "
             "06:28:15 UTC, "))
      << log_;
  EXPECT_TRUE(logHas("s ahead of this board's clock when it came; placed as arrived then")) << log_;

  // A line added here now sorts above them; the resent lines change nothing.
  leave({line("an hour fast", now + 3600, "00000001"), line("dated 2106", 0xFFFFFFFFu, "00000002"),
         line("newer here", after + 120, "00000004")});
  log_.clear();
  PollSummary summary = poll();
  EXPECT_EQ(summary.duplicates, 2);
  EXPECT_FALSE(logHas("another time")) << log_;
  EXPECT_FALSE(logHas("dated")) << log_;  // said once, as they joined the wall
  EXPECT_EQ(board::textOf(wall().back()), "newer here");
}

TEST_F(WallNetworkTest, TheHistoryHoldsAsShownOnlyTheLinesOnTheWall) {
  std::vector<NetLine> first, newer;
  for (int i = 0; i < 6; ++i)
    first.push_back(line("a" + std::to_string(i), 1000 + i, "0000010" + std::to_string(i)));
  leave(first);
  poll();
  for (int i = 0; i < 6; ++i)
    newer.push_back(line("b" + std::to_string(i), 2000 + i, "0000020" + std::to_string(i)));
  newer.push_back(line("older than the wall", 10, "00000300"));
  leave(newer);
  poll();
  // What the history holds as on the wall, read as any script would.
  std::set<std::string> shown;
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(settings_.state.c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
  sqlite3_stmt* select = nullptr;
  ASSERT_EQ(
      sqlite3_prepare_v2(db, "SELECT text FROM history WHERE on_wall = 1", -1, &select, nullptr),
      SQLITE_OK);
  while (sqlite3_step(select) == SQLITE_ROW) {
    shown.insert(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)));
  }
  sqlite3_finalize(select);
  sqlite3_close(db);
  std::vector<std::string> texts = wallTexts();
  EXPECT_EQ(shown, std::set<std::string>(texts.begin(), texts.end()));
  EXPECT_EQ(shown.size(), std::size_t{board::kMaxWallEntries});
  EXPECT_FALSE(shown.count("a0"));
  EXPECT_FALSE(shown.count("older than the wall"));
}

// A backlog is put on the wall a part at a time while time is left, oldest
// stored first. Called off, the poll leaves the rest waiting in the history,
// its packets read and gone: the next run shows it, and reads nothing again.
TEST_F(WallNetworkTest, AMergeCalledOffLeavesTheRestWaitingForTheNextRun) {
  std::vector<NetLine> first, second;
  for (int i = 0; i < 5; ++i) {
    first.push_back(line("a" + std::to_string(i), 1000 + i, "0000010" + std::to_string(i)));
    second.push_back(line("b" + std::to_string(i), 2000 + i, "0000020" + std::to_string(i)));
  }
  leave(first);
  leave(second);
  // The time runs out during the first save.
  static bool timeUp;
  timeUp = false;
  duringWallSave = [](bool) { timeUp = true; };
  WallNetwork net(module_, settings_, [this](const std::string& l) { log_ += l + "\n"; });
  ASSERT_TRUE(net.open());
  net.keepGoing = [] { return !timeUp; };
  net.mergePartLines = 3;
  PollSummary summary = net.poll();
  duringWallSave = nullptr;
  EXPECT_EQ(summary.packets, 2);
  EXPECT_EQ(summary.received, 10);
  EXPECT_EQ(summary.shown, 3);
  EXPECT_TRUE(summary.stopped);
  EXPECT_EQ(wallTexts(), (std::vector<std::string>{"a0", "a1", "a2"}));
  EXPECT_TRUE(fs::is_empty(dir_.path() / "pkt"));
  EXPECT_TRUE(logHas("net: 7 lines wait for the wall until the next run")) << log_;

  net.keepGoing = nullptr;
  summary = net.poll();
  EXPECT_EQ(summary.packets + summary.received + summary.duplicates, 0);
  EXPECT_EQ(summary.shown, 7);
  EXPECT_EQ(wallTexts(),
            (std::vector<std::string>{"a1", "a2", "a3", "a4", "b0", "b1", "b2", "b3", "b4"}));
}

// A backlog's lines are named in the log only when they reach the wall; the
// rest are counted on one line, whether the merge took one part or many.
TEST_F(WallNetworkTest, TheLogNamesTheLinesThatReachTheWallAndCountsTheRest) {
  for (int parts : {1, 8}) {
    SCOPED_TRACE(parts);
    fs::remove_all(dir_.path());
    settings_ = testPointSettings(dir_.path(), module_, "The Rusty Modem BBS");
    log_.clear();
    std::vector<NetLine> lines;
    for (int i = 0; i < 30; ++i)
      lines.push_back(line("n" + std::to_string(i), 1000 + i, "000001" + std::to_string(10 + i)));
    leave(lines);
    WallNetwork net(module_, settings_, [this](const std::string& l) { log_ += l + "\n"; });
    ASSERT_TRUE(net.open());
    if (parts > 1) {
      net.keepGoing = [] { return true; };
      net.mergePartLines = 4;
    }
    EXPECT_EQ(net.poll().shown, 30);
    std::vector<std::string> named;
    for (std::size_t at = 0; (at = log_.find("net: on the wall from", at)) != std::string::npos;
         ++at) {
      std::size_t end = log_.find('\n', at);
      named.push_back(log_.substr(log_.rfind(": ", end) + 2, end - log_.rfind(": ", end) - 2));
    }
    EXPECT_EQ(named, wallTexts()) << log_;
    EXPECT_EQ(wallTexts().size(), 9u);
    EXPECT_TRUE(logHas("net: 21 more lines from the network went into the history\n")) << log_;
  }
}

}  // namespace ftn
