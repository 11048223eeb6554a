// The network's memory, in one SQLite database beside the wall (WAL mode, so
// that every node of the board reads and writes it at once): the MSGIDs seen
// (a message resent or looped back never shows twice, across restarts), the
// MSGID serial, the lines waiting to be sent, and the history of every line
// sent or received, with whether a received line is on the wall yet.
//
// Every statement has its values bound; none is built from text. Each is
// prepared once per state object and kept: a poll runs the same few
// statements for every packet. The history and the seen MSGIDs are indexed
// on what the per-packet queries look for, and pruned after a set age, so a
// board's cost stays the same after years of traffic.
//
// A poll works in one batch: one write transaction for all its packets (the
// nodes' polls take turns on it), committed once, so that it pays a fixed
// few syncs and not some for every packet. Outside a batch every call is its
// own transaction; inside one, a call that fails leaves the batch as it was
// before the call.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ftn/packet.h"

class NetState {
 public:
  // Opens (creating when missing) the database at path, not through a link.
  // Null with error set when it cannot be opened or set up. A call waits up
  // to busyMilliseconds for another node's write to finish (a caller's visit
  // waits less than the sysop's poll).
  static std::unique_ptr<NetState> open(const std::string& path, std::string& error,
                                        int busyMilliseconds = 10000);
  ~NetState();
  NetState(const NetState&) = delete;
  NetState& operator=(const NetState&) = delete;

  // Gives line its MSGID (from own, a serial never given before), records it
  // as seen and sent, and queues it, in one transaction.
  bool queueLine(NetLine& line, const FtnAddress& own, std::string& error);

  // Hands the queued lines, oldest first, to send; when send says they went
  // out, they leave the queue. The queue stays locked meanwhile, so two nodes
  // never send the same line. sent is how many went out (0: none queued).
  bool sendQueue(const std::function<bool(const std::vector<NetLine>&)>& send, int& sent,
                 std::string& error);
  int queuedCount();

  // Records lines received: each whose MSGID was not seen before becomes
  // seen and waits for the wall; fresh and duplicates count them.
  bool storeReceived(const std::vector<NetLine>& lines, int& fresh, int& duplicates,
                     std::string& error);

  // Received lines not yet on the wall, oldest stored first, and marking them put there.
  std::vector<NetLine> waitingForWall();
  // For the lines about to be put on the wall by the save that replaces the
  // wall file with the file at temporary: the lines are marked on the wall
  // and the save is noted, in the one step before the file is renamed.
  // Which of the two happened when a kill fell between them is decided by
  // settlePlacements at the next run.
  bool markPlacing(const std::vector<NetLine>& lines, const std::string& temporary,
                   std::string& error);
  // The lines of a save that failed after markPlacing wait again.
  bool unmarkPlacing(const std::string& temporary, std::string& error);
  // The saves noted by markPlacing, decided: one whose temporary file is
  // still there never replaced the wall (its lines wait again and the file
  // goes); one whose file is gone did, and its lines stay marked, whatever
  // became of them on the wall since (a line the sysop deleted stays deleted).
  bool settlePlacements(std::string& error);
  bool markOnWall(const std::vector<NetLine>& lines, std::string& error);
  // Received lines the sysop's rules keep off this wall: they stop waiting,
  // and the history keeps them as withheld.
  bool markWithheld(const std::vector<NetLine>& lines, std::string& error);

  // Whether the history holds a line sent from this wall or received with
  // this text and time (what the wall shows of it); a line of this board's
  // callers that it does not hold was never queued.
  bool historyHolds(const std::string& text, uint32_t time,
                    const std::function<bool(const NetLine& line, bool sent)>& same);
  // The earliest time a line the history does not hold may be one of this
  // wall's own that was never queued: when the link began (the state was
  // made or, for a state made anew, the settings file was last written).
  int64_t linkedSince();
  void noteLinkedSince(int64_t since);

  // Deletes the history and the seen MSGIDs older than before (a Unix
  // time), except lines that still wait for the wall.
  bool prune(int64_t before, std::string& error);

  // The batch: one write transaction until commitBatch; abandonBatch (or
  // the state's end) rolls it back.
  bool beginBatch(std::string& error);
  bool commitBatch(std::string& error);
  void abandonBatch();
  bool inBatch() const { return batch_; }

  // The query plan SQLite picks for sql, one line a step (for the tests).
  std::string queryPlan(const char* sql);
  static const char* const kWaitingQuery;

 private:
  explicit NetState(sqlite3* db) : db_(db) {}
  bool exec(const char* sql, std::string& error);
  // The statement for sql, prepared on first use and kept until the state
  // closes (null when it does not prepare).
  sqlite3_stmt* cached(const char* sql);
  // history.on_wall: 0 waiting, 1 on the wall, 2 withheld.
  bool markFate(const std::vector<NetLine>& lines, int onWall, std::string& error);
  sqlite3* db_;
  std::map<std::string, sqlite3_stmt*> statements_;
  bool batch_ = false;
};
