// The network's memory, in one SQLite database beside the wall (WAL mode, so
// that every node of the board reads and writes it at once): the MSGIDs seen
// (a message resent or looped back never shows twice, across restarts), the
// lines waiting to be sent, and the history of every line
// sent or received, with whether a received line is on the wall yet.
//
// Every statement has its values bound; none is built from text.
#pragma once

#include <sqlite3.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ftn/packet.h"

class NetState {
 public:
  // Opens (creating when missing) the database at path, not through a link.
  // Null with error set when it cannot be opened or set up.
  static std::unique_ptr<NetState> open(const std::string& path, std::string& error);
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

  // Received lines not yet on the wall, oldest stored first, and marking them put there.
  std::vector<NetLine> waitingForWall();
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

 private:
  explicit NetState(sqlite3* db) : db_(db) {}
  bool exec(const char* sql, std::string& error);
  // The WAL mode and the tables, safe when other processes open the same
  // new database at once.
  bool setUp(std::string& error);
  // A MSGID of own that this database has not seen, with a random serial.
  bool freshMsgid(const FtnAddress& own, std::string& msgid, std::string& error);
  bool addColumn(const std::string& column, std::string& error);
  // history.on_wall: 0 waiting, 1 on the wall, 2 withheld, 3 no longer on
  // the wall (pushed off by newer lines, or deleted there).
  bool markFate(const std::vector<NetLine>& lines, int onWall, std::string& error);
  sqlite3* db_;
};
