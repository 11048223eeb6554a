// The network's memory, in one SQLite database beside the wall (WAL mode, so
// that every node of the board reads and writes it at once): the MSGIDs seen
// (a message resent or looped back never shows twice, across restarts), the
// lines waiting to be sent, and the history of every line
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
#include <optional>
#include <string>
#include <vector>

#include "ftn/packet.h"

namespace ftn {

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
  // When the oldest line of the queue was queued; 0 when the queue is empty.
  int64_t oldestQueued();

  // This wall's own lines as the history holds them, newest first (at most
  // limit): line.msgid is the first offer's; at when it was first queued,
  // offers how often it was offered (the first offer counted), queued
  // whether an offer of it still waits in the queue, onWall whether the
  // history holds it as on the wall.
  struct OwnLine {
    NetLine line;
    int64_t at = 0;
    int offers = 1;
    bool queued = false;
    bool onWall = false;
  };
  std::vector<OwnLine> ownLines(int limit);

  // Queues the later offers now due of this wall's own lines that are still
  // on it: the n-th after[n - 1] seconds after the line was first queued, each
  // under a fresh MSGID with the first one as its identity (NetLine::first),
  // so that a copy lost between the boards is made good while every wall
  // takes the line once. queued is how many.
  bool queueLaterOffers(const std::vector<int64_t>& after, const FtnAddress& own, int& queued,
                        std::string& error);

  // Records lines received: each whose MSGID was not seen before becomes
  // seen and waits for the wall; fresh and duplicates count them. A
  // duplicate whose content is not the line first stored under its MSGID
  // (a peer's forgery, or the real line after a forgery came first) is
  // named in altered, "<msgid>: <what differs>"; the first line stays.
  bool storeReceived(const std::vector<NetLine>& lines, int& fresh, int& duplicates,
                     std::string& error, std::vector<std::string>* altered = nullptr);

  // Empty when the history holds line under its MSGID as it is; else what
  // differs ("another text", ...); none when it holds no line of that MSGID.
  std::optional<std::string> differenceFromStored(const NetLine& line);

  // Which board a board's name belongs to: the first board whose line used
  // it, except this board's own name, which is always its own. For each of
  // names (as folded by the caller) its holder, in order; own is claimed
  // first. False (error set) when the database cannot say.
  struct BoardName {
    std::string name;
    FtnAddress board;
  };
  bool boardNameHolders(const std::vector<BoardName>& names, const BoardName& own,
                        std::vector<FtnAddress>& holders, std::string& error);

  // Received lines not yet on the wall, oldest stored first (at most limit
  // of them; -1: all), how many there are, and marking them put there.
  std::vector<NetLine> waitingForWall(int limit = -1);
  int waitingCount();
  // Notes the save that replaces the wall file with the file at temporary,
  // with what the history says now of lines, the lines whose marks the save
  // changes (those it merges, those it pushes off): called before they are
  // marked as the new wall shows them, in the one step before the file is
  // renamed. Which of the two happened when a kill fell between them is
  // decided by settlePlacements at the next run.
  bool markPlacing(const std::vector<NetLine>& lines, const std::string& temporary,
                   std::string& error);
  // The lines of a save that failed after markPlacing are marked as they
  // were before it: those it merged wait again.
  bool unmarkPlacing(const std::string& temporary, std::string& error);
  // The saves noted by markPlacing, decided: one whose temporary file is
  // still there never replaced the wall (its lines are marked as before and
  // the file goes); one whose file is gone did, and its lines keep their
  // marks, whatever became of them on the wall since (a line the sysop
  // deleted stays deleted).
  bool settlePlacements(std::string& error);
  bool markOnWall(const std::vector<NetLine>& lines, std::string& error);
  // Received lines merged into the wall, with the wall entry each was merged
  // as (its bytes): on the wall where kept says so, else pushed off already
  // (older than the nine the wall keeps).
  bool markMerged(const std::vector<NetLine>& lines, const std::vector<std::string>& entries,
                  const std::vector<bool>& kept, std::string& error);
  // The lines the history holds as on the wall, sent and received, so that
  // the caller can mark those no longer there (pushed off by newer lines,
  // deleted) with markPushedOff. entry is the merged entry's bytes, empty
  // for a sent line and for a line merged before the entries were kept.
  struct ShownLine {
    int64_t id;
    bool sent;
    NetLine line;
    std::string entry;
  };
  std::vector<ShownLine> linesOnWall();
  bool markPushedOff(const std::vector<int64_t>& ids, std::string& error);
  // Received lines the sysop's rules keep off this wall: they stop waiting,
  // and the history keeps them as withheld.
  bool markWithheld(const std::vector<NetLine>& lines, std::string& error);

  // Whether the history holds a line sent from this wall or received with
  // this text and time (what the wall shows of it); a line of this board's
  // callers that it does not hold was never queued.
  // same is asked of each line the history holds with that text and time.
  bool historyHolds(const std::string& text, uint32_t time,
                    const std::function<bool(const ShownLine& known)>& same);
  // The earliest time a line the history does not hold may be one of this
  // wall's own that was never queued: when the link began (the state was
  // made or, for a state made anew, the settings file was last written).
  int64_t linkedSince();
  void noteLinkedSince(int64_t since);

  // Deletes the history and the seen MSGIDs older than before (a Unix
  // time): of lines stored and dated before it, except lines that still wait
  // for the wall.
  bool prune(int64_t before, std::string& error);

  // Runs work in one step: what it changes stays only when it returns true
  // (a savepoint inside the batch). False when work did, or (error set)
  // when the step cannot be begun or ended.
  bool atomically(const std::function<bool()>& work, std::string& error);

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
  // The WAL mode and the tables, safe when other processes open the same
  // new database at once.
  // A set-up that met another process is tried again for busyMilliseconds.
  bool setUp(int busyMilliseconds, std::string& error);
  bool isSetUp();
  // Gives line a fresh MSGID of own, records it as seen and puts it in the
  // queue (with line.first, for a later offer), in the caller's transaction.
  bool enqueue(NetLine& line, const FtnAddress& own, int64_t now, std::string& error);
  // A MSGID of own that this database has not seen, with a random serial.
  bool freshMsgid(const FtnAddress& own, std::string& msgid, std::string& error);
  bool addColumn(const std::string& table, const std::string& column, std::string& error);
  // history.on_wall: 0 waiting, 1 on the wall, 2 withheld, 3 no longer on
  // the wall (pushed off by newer lines, or deleted there).
  bool markFate(const std::vector<NetLine>& lines, int onWall, std::string& error);
  sqlite3* db_;
  std::map<std::string, sqlite3_stmt*> statements_;
  bool batch_ = false;
};

}  // namespace ftn
