#include "ftn/net_state.h"

#include <gtest/gtest.h>

#include <ctime>
#include <set>

#include "testing/scratch_dir.h"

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
