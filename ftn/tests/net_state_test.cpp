#include "ftn/net_state.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "testing/scratch_dir.h"

namespace ftn {

namespace fs = std::filesystem;

namespace {

const FtnAddress kPoint{21, 1, 101, 1};

NetLine line(const std::string& text) {
  NetLine l;
  l.text = text;
  l.author = "Alice";
  l.time = 1000;
  return l;
}

}  // namespace

TEST(NetState, SerialsNeverRepeatAcrossRestartsOrWithinASecond) {
  ScratchDir dir("net-state");
  std::string path = (dir.path() / "WALL.SQLITE").string();
  std::set<std::string> msgids;
  std::string error;
  for (int run = 0; run < 3; ++run) {
    auto state = NetState::open(path, error);
    ASSERT_TRUE(state) << error;
    for (int i = 0; i < 20; ++i) {
      NetLine l = line("x");
      ASSERT_TRUE(state->queueLine(l, kPoint, error)) << error;
      EXPECT_TRUE(msgids.insert(l.msgid).second) << l.msgid;
      EXPECT_EQ(l.msgid.substr(0, 11), "21:1/101.1 ");
    }
  }
}

// A burst pushed the old counted serial ahead of the clock; a database lost
// or put back from a backup then gave the burst's serials again.
TEST(NetState, NoSerialRepeatsWhenTheDatabaseIsLostOrAnOldCopyComesBack) {
  ScratchDir dir("net-state");
  std::string path = (dir.path() / "WALL.SQLITE").string();
  std::string backup = (dir.path() / "backup.SQLITE").string();
  std::set<std::string> msgids;
  std::string error;
  auto burst = [&](int lines) {
    auto state = NetState::open(path, error);
    ASSERT_TRUE(state) << error;
    for (int i = 0; i < lines; ++i) {
      NetLine l = line("x");
      ASSERT_TRUE(state->queueLine(l, kPoint, error)) << error;
      EXPECT_TRUE(msgids.insert(l.msgid).second) << "given twice: " << l.msgid;
    }
  };
  burst(5);
  std::filesystem::copy_file(path, backup);
  burst(30);
  std::filesystem::remove(path);  // lost
  burst(30);
  std::filesystem::remove(path);
  std::filesystem::copy_file(backup, path);  // the old backup back
  burst(30);
}

// Serials counted from the clock let a peer send lines ahead under the
// MSGIDs a wall is about to give, and every tosser then drops the real ones.
TEST(NetState, SerialsCannotBeTakenFromTheClockOrTheSerialBefore) {
  ScratchDir dir("net-state");
  std::string error;
  std::set<std::string> firstOfEach;
  std::vector<uint32_t> serials;
  for (int database = 0; database < 8; ++database) {
    auto state = NetState::open((dir.path() / ("W" + std::to_string(database))).string(), error);
    ASSERT_TRUE(state) << error;
    for (int i = 0; i < 4; ++i) {
      NetLine l = line("x");
      ASSERT_TRUE(state->queueLine(l, kPoint, error)) << error;
      if (i == 0) firstOfEach.insert(l.msgid);
      serials.push_back(static_cast<uint32_t>(std::stoul(l.msgid.substr(11), nullptr, 16)));
    }
  }
  // Fresh databases in the same seconds start apart, and no serial follows
  // the one before it.
  EXPECT_EQ(firstOfEach.size(), 8u);
  for (std::size_t i = 1; i < serials.size(); ++i) {
    EXPECT_GT(serials[i] - serials[i - 1], 1000u) << i;
  }
}

TEST(NetState, ALineSeenOnceIsADuplicateEvenAfterARestart) {
  ScratchDir dir("net-state");
  std::string path = (dir.path() / "WALL.SQLITE").string();
  std::string error;
  NetLine a = line("a"), b = line("b");
  a.msgid = "21:1/102.1 00000001";
  b.msgid = "21:1/102.1 00000002";
  int fresh = 0, duplicates = 0;
  {
    auto state = NetState::open(path, error);
    ASSERT_TRUE(state->storeReceived({a, a}, fresh, duplicates, error)) << error;
    EXPECT_EQ(fresh, 1);
    EXPECT_EQ(duplicates, 1);
    EXPECT_EQ(state->waitingForWall().size(), 1u);
  }
  auto state = NetState::open(path, error);
  ASSERT_TRUE(state->storeReceived({b, a}, fresh, duplicates, error));
  EXPECT_EQ(fresh, 1);
  EXPECT_EQ(duplicates, 1);
  auto waiting = state->waitingForWall();
  ASSERT_EQ(waiting.size(), 2u);
  ASSERT_TRUE(state->markOnWall(waiting, error));
  EXPECT_TRUE(state->waitingForWall().empty());
}

TEST(NetState, AQueuedLineStaysUntilItIsSentOnce) {
  ScratchDir dir("net-state");
  std::string error;
  auto state = NetState::open((dir.path() / "WALL.SQLITE").string(), error);
  NetLine l = line("queued");
  ASSERT_TRUE(state->queueLine(l, kPoint, error));
  int sent = 0;
  ASSERT_TRUE(state->sendQueue([](const std::vector<NetLine>&) { return false; }, sent, error));
  EXPECT_EQ(sent, 0);
  EXPECT_EQ(state->queuedCount(), 1);
  std::vector<NetLine> got;
  ASSERT_TRUE(state->sendQueue(
      [&](const std::vector<NetLine>& lines) {
        got = lines;
        return true;
      },
      sent, error));
  EXPECT_EQ(sent, 1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].text, "queued");
  EXPECT_EQ(got[0].msgid, l.msgid);
  EXPECT_EQ(state->queuedCount(), 0);
  // Our own line coming back is a duplicate.
  int fresh = 0, duplicates = 0;
  ASSERT_TRUE(state->storeReceived({l}, fresh, duplicates, error));
  EXPECT_EQ(duplicates, 1);
}

TEST(NetState, ABlobWithQuotesAndNulsIsStoredAsIs) {
  ScratchDir dir("net-state");
  std::string error;
  auto state = NetState::open((dir.path() / "WALL.SQLITE").string(), error);
  NetLine l = line("it's'); DROP TABLE seen; --");
  l.msgid = "21:1/102.1 00000009";
  int fresh = 0, duplicates = 0;
  ASSERT_TRUE(state->storeReceived({l}, fresh, duplicates, error));
  auto waiting = state->waitingForWall();
  ASSERT_EQ(waiting.size(), 1u);
  EXPECT_EQ(waiting[0].text, l.text);
}

// A database of the release before the history kept where a line was
// placed and how it was merged: opened, its lines still wait and new ones
// are stored.
TEST(NetState, ADatabaseMadeBeforeTheHistoryGainedColumnsIsTakenAsItIs) {
  ScratchDir dir("net-state");
  std::string path = (dir.path() / "WALL.SQLITE").string();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE history(id INTEGER PRIMARY KEY, msgid TEXT NOT NULL UNIQUE,"
                         " direction TEXT NOT NULL, text BLOB NOT NULL, author BLOB NOT NULL,"
                         " board BLOB NOT NULL, origin TEXT NOT NULL, time INTEGER NOT NULL,"
                         " template INTEGER NOT NULL, at INTEGER NOT NULL, on_wall INTEGER NOT "
                         "NULL);"
                         "INSERT INTO history VALUES(1, '21:1/102.1 00000001', 'received', 'old',"
                         " 'Bob', 'Board B', '21:1/102.1', 500, 0, 500, 0);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  std::string error;
  auto state = NetState::open(path, error);
  ASSERT_TRUE(state) << error;
  NetLine ahead = line("placed");
  ahead.msgid = "21:1/102.1 00000002";
  ahead.placed = 900;
  int fresh = 0, duplicates = 0;
  ASSERT_TRUE(state->storeReceived({ahead}, fresh, duplicates, error)) << error;
  auto waiting = state->waitingForWall();
  ASSERT_EQ(waiting.size(), 2u);
  EXPECT_EQ(waiting[0].text, "old");
  EXPECT_EQ(waiting[0].placed, 0u);
  EXPECT_EQ(waiting[1].placed, 900u);
}

TEST(NetState, TheLinesWaitingForTheWallAreFoundByIndexNotByScanningTheHistory) {
  ScratchDir dir("net-state");
  std::string error;
  auto state = NetState::open((dir.path() / "WALL.SQLITE").string(), error);
  ASSERT_TRUE(state) << error;
  std::string plan = state->queryPlan(NetState::kWaitingQuery);
  EXPECT_NE(plan.find("USING INDEX history_waiting"), std::string::npos) << plan;
  EXPECT_EQ(plan.find("SCAN"), std::string::npos) << plan;
  EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
}

TEST(NetState, PruningDropsWhatIsOlderThanTheAgeButNeverALineStillWaiting) {
  ScratchDir dir("net-state");
  std::string error;
  auto state = NetState::open((dir.path() / "WALL.SQLITE").string(), error);
  NetLine shown = line("shown long ago"), waiting = line("still waiting");
  shown.msgid = "21:1/102.1 00000001";
  waiting.msgid = "21:1/102.1 00000002";
  int fresh = 0, duplicates = 0;
  ASSERT_TRUE(state->storeReceived({shown, waiting}, fresh, duplicates, error)) << error;
  ASSERT_TRUE(state->markOnWall({shown}, error));
  auto now = static_cast<int64_t>(std::time(nullptr));
  // Everything is younger than a day: nothing goes.
  ASSERT_TRUE(state->prune(now - 86400, error)) << error;
  ASSERT_TRUE(state->storeReceived({shown}, fresh, duplicates, error));
  EXPECT_EQ(duplicates, 1);
  // All of it older than the age: the shown line and its MSGID go, the waiting one stays.
  ASSERT_TRUE(state->prune(now + 10, error)) << error;
  auto left = state->waitingForWall();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].text, "still waiting");
  ASSERT_TRUE(state->storeReceived({shown, waiting}, fresh, duplicates, error)) << error;
  EXPECT_EQ(fresh, 1);
  EXPECT_EQ(duplicates, 1);
}

// A line dated far ahead is placed on the wall as it arrived and stays there
// until newer lines push it down; sent again once the stored time has aged
// past the horizon, it would be placed anew and shown twice. Its MSGID stays
// seen until its own date has aged past the horizon too.
TEST(NetState, ALineDatedAheadIsKeptUntilItsOwnDateHasAged) {
  ScratchDir dir("net-state");
  std::string error;
  auto state = NetState::open((dir.path() / "WALL.SQLITE").string(), error);
  ASSERT_TRUE(state) << error;
  auto now = static_cast<int64_t>(std::time(nullptr));
  NetLine ahead = line("dated a year ahead");
  ahead.msgid = "21:1/102.1 00000003";
  ahead.time = static_cast<uint32_t>(now + 365 * 86400);
  ahead.placed = static_cast<uint32_t>(now);
  int fresh = 0, duplicates = 0;
  ASSERT_TRUE(state->storeReceived({ahead}, fresh, duplicates, error)) << error;
  ASSERT_TRUE(state->markOnWall({ahead}, error)) << error;
  struct Case {
    int64_t before;
    int fresh, duplicates;
  } cases[] = {
      {now + 10, 0, 1},                 // stored long enough ago, dated later: kept
      {ahead.time, 0, 1},               // not yet older than its date
      {int64_t{ahead.time} + 1, 1, 0},  // both older: it goes, and comes as new
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(state->prune(c.before, error)) << error;
    ASSERT_TRUE(state->storeReceived({ahead}, fresh, duplicates, error)) << error;
    EXPECT_EQ(fresh, c.fresh) << c.before - now;
    EXPECT_EQ(duplicates, c.duplicates) << c.before - now;
  }
}

TEST(NetState, WhatABatchStoresIsSeenByOtherNodesOnlyOnceCommitted) {
  ScratchDir dir("net-state");
  std::string path = (dir.path() / "WALL.SQLITE").string();
  std::string error;
  auto state = NetState::open(path, error);
  NetLine a = line("a");
  a.msgid = "21:1/102.1 00000001";
  int fresh = 0, duplicates = 0;
  ASSERT_TRUE(state->beginBatch(error)) << error;
  ASSERT_TRUE(state->storeReceived({a}, fresh, duplicates, error));
  NetLine queued = line("queued");
  ASSERT_TRUE(state->queueLine(queued, kPoint, error)) << error;
  // Nothing of the batch is seen from outside before its commit.
  auto other = NetState::open(path, error, 0);
  EXPECT_TRUE(other->waitingForWall().empty());
  ASSERT_TRUE(state->commitBatch(error)) << error;
  EXPECT_EQ(other->waitingForWall().size(), 1u);
  EXPECT_EQ(other->queuedCount(), 1);
}

// A save of the wall noted before it replaced the file: the history's marks
// of every line it changed (the one it merged, the one it pushed off) stay
// when the save happened and go back to what they were when it did not.
TEST(NetState, ASaveThatNeverReplacedTheWallTakesBackEveryMarkItChanged) {
  for (bool replaced : {false, true}) {
    SCOPED_TRACE(replaced ? "the file replaced the wall" : "killed before the replace");
    ScratchDir dir("net-state");
    std::string error;
    auto state = NetState::open((dir.path() / "WALL.SQLITE").string(), error);
    ASSERT_TRUE(state) << error;
    NetLine shown = line("on the wall"), arriving = line("arriving");
    shown.msgid = "21:1/102.1 00000001";
    arriving.msgid = "21:1/102.1 00000002";
    int fresh = 0, duplicates = 0;
    ASSERT_TRUE(state->storeReceived({shown, arriving}, fresh, duplicates, error)) << error;
    ASSERT_TRUE(state->markMerged({shown}, {"entry"}, {true}, error)) << error;
    std::string temporary = (dir.path() / "WALL.DAT.new").string();
    std::ofstream(temporary) << "the new wall";
    // The save merges one line and pushes the other off.
    std::vector<NetState::ShownLine> before = state->linesOnWall();
    ASSERT_EQ(before.size(), 1u);
    ASSERT_TRUE(state->markPlacing({arriving, shown}, temporary, error)) << error;
    ASSERT_TRUE(state->markMerged({arriving}, {"entry"}, {true}, error)) << error;
    ASSERT_TRUE(state->markPushedOff({before[0].id}, error)) << error;
    if (replaced) fs::remove(temporary);

    ASSERT_TRUE(state->settlePlacements(error)) << error;
    std::vector<NetState::ShownLine> now = state->linesOnWall();
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0].line.text, replaced ? "arriving" : "on the wall");
    EXPECT_EQ(state->waitingForWall().size(), replaced ? 0u : 1u);
    EXPECT_FALSE(fs::exists(temporary));
    // Decided once: a second settling changes nothing.
    ASSERT_TRUE(state->settlePlacements(error)) << error;
    EXPECT_EQ(state->linesOnWall().size(), 1u);
  }
}

#ifndef _WIN32  // processes started with fork()
// The first visit and the first poll after a board links its wall open the
// new database at the same moment, each in its own process. Every one of
// them must get it and be able to queue: a door that lost the race once had
// no network for the visit, and its caller's line was never sent.
TEST(NetState, ProcessesOpeningANewDatabaseAtOnceAllGetIt) {
  ScratchDir dir("net-state");
  constexpr int kRounds = 20;
  constexpr int kProcesses = 8;
  for (int round = 0; round < kRounds; ++round) {
    std::string path = (dir.path() / ("WALL" + std::to_string(round) + ".SQLITE")).string();
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kProcesses; ++i) {
      pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        ::close(gate[1]);
        char byte;
        (void)!::read(gate[0], &byte, 1);  // all start when the parent closes the gate
        std::string error;
        auto state = NetState::open(path, error);
        NetLine l = line("x");
        bool ok = state && state->queueLine(l, kPoint, error);
        if (!ok) std::fprintf(stderr, "process %d: %s\n", i, error.c_str());
        ::_exit(ok ? 0 : 1);
      }
      children.push_back(pid);
    }
    ::close(gate[0]);
    ::close(gate[1]);
    int failed = 0;
    for (pid_t pid : children) {
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
    }
    ASSERT_EQ(failed, 0) << "round " << round;
    std::string error;
    auto state = NetState::open(path, error);
    ASSERT_TRUE(state) << error;
    EXPECT_EQ(state->queuedCount(), kProcesses);
  }
}
#endif

// A wall's own line is offered again on the schedule, each time under a fresh
// MSGID that names the first, while it is on the wall, and then no more.
TEST(NetState, AnOwnLineIsOfferedAgainOnTheScheduleAndThenNoMore) {
  ScratchDir dir("net-state");
  std::string path = (dir.path() / "WALL.SQLITE").string();
  std::string error;
  auto state = NetState::open(path, error);
  ASSERT_TRUE(state) << error;
  NetLine own = line("offered again");
  ASSERT_TRUE(state->queueLine(own, kPoint, error)) << error;
  NetLine gone = line("deleted on this wall");
  ASSERT_TRUE(state->queueLine(gone, kPoint, error)) << error;
  ASSERT_TRUE(state->markPushedOff({2}, error)) << error;
  int sent = 0;
  ASSERT_TRUE(state->sendQueue([](const std::vector<NetLine>&) { return true; }, sent, error));
  // The line's first offer is made this many seconds before now.
  auto firstOfferAgo = [&](int64_t seconds) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    std::string sql = "UPDATE history SET at = " +
                      std::to_string(static_cast<int64_t>(std::time(nullptr)) - seconds);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  };
  const std::vector<int64_t> schedule = {10, 100};
  struct Step {
    int64_t ago;
    int offered;
  } steps[] = {{0, 0}, {9, 0}, {10, 1}, {50, 0}, {100, 1}, {1000, 0}};
  std::vector<NetLine> offers;
  for (const Step& step : steps) {
    firstOfferAgo(step.ago);
    int queued = -1;
    ASSERT_TRUE(state->queueLaterOffers(schedule, kPoint, queued, error)) << error;
    EXPECT_EQ(queued, step.offered) << step.ago << " s after the first offer";
    ASSERT_TRUE(state->sendQueue(
        [&](const std::vector<NetLine>& lines) {
          offers.insert(offers.end(), lines.begin(), lines.end());
          return true;
        },
        sent, error));
  }
  ASSERT_EQ(offers.size(), 2u);
  for (const NetLine& offer : offers) {
    EXPECT_EQ(offer.text, "offered again");
    EXPECT_EQ(offer.first, own.msgid);
    EXPECT_NE(offer.msgid, own.msgid);
    EXPECT_EQ(offer.msgid.substr(0, 11), "21:1/101.1 ");
  }
  EXPECT_NE(offers[0].msgid, offers[1].msgid);
}

// Whichever offer of a line reaches a wall first, the wall takes the line
// once: the others are duplicates, however they come.
TEST(NetState, ALineIsTakenOnceWhicheverOfferComesFirst) {
  ScratchDir dir("net-state");
  NetLine first = line("sent three times");
  first.msgid = "21:1/102.1 0000000a";
  first.from = FtnAddress{21, 1, 102, 1};
  NetLine again = first;
  again.msgid = "21:1/102.1 0000000b";
  again.first = first.msgid;
  NetLine third = again;
  third.msgid = "21:1/102.1 0000000c";
  struct Case {
    const char* what;
    std::vector<NetLine> arriving;  // in this order, each in a packet of its own
  } cases[] = {
      {"the first offer, then the later ones", {first, again, third}},
      {"a later offer, then the first", {again, first}},
      {"two later offers, then the first", {third, again, first}},
  };
  int run = 0;
  for (const Case& c : cases) {
    std::string error;
    auto state =
        NetState::open((dir.path() / ("W" + std::to_string(run++) + ".SQLITE")).string(), error);
    ASSERT_TRUE(state) << error;
    int fresh = 0, duplicates = 0, freshTotal = 0, duplicateTotal = 0;
    for (const NetLine& one : c.arriving) {
      ASSERT_TRUE(state->storeReceived({one}, fresh, duplicates, error)) << error;
      freshTotal += fresh;
      duplicateTotal += duplicates;
    }
    EXPECT_EQ(freshTotal, 1) << c.what;
    EXPECT_EQ(duplicateTotal, static_cast<int>(c.arriving.size()) - 1) << c.what;
    std::vector<NetLine> waiting = state->waitingForWall();
    ASSERT_EQ(waiting.size(), 1u) << c.what;
    EXPECT_EQ(waiting[0].text, "sent three times");
  }
}

}  // namespace ftn
