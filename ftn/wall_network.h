// The wall as a point of its board: what the door, the sysop's poll command
// and the tests call. Posting puts a line the wall just added into the
// board's inbound as a packet (queued when that fails, sent by the next
// run); polling reads what the tosser left for the point and merges the new
// lines into the wall file.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "board/moderation.h"
#include "board/wall_entry.h"
#include "ftn/net_settings.h"
#include "ftn/net_state.h"
#include "ftn/outbound.h"

namespace ftn {

struct PollSummary {
  int packets = 0;           // packets read
  int received = 0;          // new lines stored
  int duplicates = 0;        // lines already seen (resent, looped back, our own)
  int refused = 0;           // messages that said they were wall lines and broke a rule
  int skipped = 0;           // messages that were no wall line (a person's post, netmail)
  int shown = 0;             // lines merged into the wall
  int withheld = 0;          // lines the sysop's rules keep off the wall
  bool wallChanged = false;  // the wall file was rewritten: its exports are out of date
  int setAside = 0;          // packets renamed *.bad
  int sent = 0;              // queued lines sent
  bool busy = false;         // the outbound stayed busy: the next run reads it
  bool stopped = false;      // called off (time, the caller gone): the rest waits for the next run
  bool ok = true;            // false: something failed (the log says what)
};

// What the packets a poll leaves outside the directories it reads (outside)
// call for: which key to give, the settings' packets (empty: none given), and
// to what, the directory they are in; with settingsPath, in which file.
std::string packetsOutsideAdvice(const PacketsOutside& outside, const std::string& packets,
                                 const std::string& settingsPath = std::string());

// A test's hook: called when a poll's save of the wall has its lines marked
// in the history, with replaced false just before the file is replaced and
// true just after.
extern void (*duringWallSave)(bool replaced);

class WallNetwork {
 public:
  using Log = std::function<void(const std::string&)>;
  // Why a received line must not show on this wall (the sysop's rules), for
  // the log; empty when it shows. shown is the entry it would show as.
  using Filter = std::function<std::string(const NetLine& line, const board::WallEntry& shown)>;

  // modulePath names the wall (<module>.DAT) and its settings (<module>.NET).
  WallNetwork(std::string modulePath, NetSettings settings, Log log);

  // The rules received lines pass before they reach the wall (none: all do).
  void setFilter(Filter filter) { filter_ = std::move(filter); }
  // The sysop's moderation rules as that filter: a read-only author's line or
  // a refused one is kept off, for the door's visits and the tool's polls alike.
  void setFilter(const board::ModerationRules& rules);

  // Opens the network database; false (logged) when it cannot be opened.
  bool open();

  // The line the wall just added (its entry as stored): queued and sent at
  // once; when the inbound cannot be written it stays queued and the log says
  // so. No later merge of this object's polls pushes it off the wall.
  bool post(const board::WallEntry& entry);

  // A post made in the step that saves the line, so that no poll finds the
  // line on the wall and not yet queued: beginPost takes the network
  // database's write lock before the wall's lock is taken (the order a poll
  // takes them in), post then queues the line under the wall's lock once it
  // is saved, and finishPost, once the wall's lock is given back, commits
  // the queue and sends it. false when the database cannot be written now:
  // the line is not posted then, and the next run queues it from the wall.
  bool beginPost();
  void finishPost();

  // Puts back in the queue the lines of this board's callers on the wall
  // that were never queued (the state was out when they were added), reads
  // the outbound, puts new lines on the wall and sends what is queued. All
  // that is read is stored in one batch and put on the wall with one save
  // (with keepGoing, one save a part of mergePartLines); the history marks
  // the lines shown in the same step as that save.
  PollSummary poll();

  // How long poll waits for another holder of the point's outbound (a
  // tosser writing to it, another node's poll) before it leaves the packets
  // to the next run. A caller's visit waits less than a command run from cron.
  int busyWaitMilliseconds = 5000;
  // How long a call waits for another node's write to the network database.
  int stateBusyMilliseconds = 10000;
  // Asked before each packet, at every step of a wait for the tosser, and
  // before each part of the merge after the first; false leaves the rest
  // for the next run: the packets still listed, the lines read waiting in
  // the history. None: the poll reads and merges all.
  std::function<bool()> keepGoing;
  // With keepGoing, the lines waiting for the wall are put there this many
  // at a time, oldest stored first, each part with its own save, so that a
  // backlog's merge stops with the time too. Without it one save takes all.
  int mergePartLines = 1000;

 private:
  bool sendQueued(PollSummary& summary);
  // The batch's first work: earlier saves decided, the old history pruned,
  // the wall's never-queued lines queued.
  bool prepareBatch(std::string& error);
  // Under the wall's lock: the never-queued lines queued, the history held
  // to the wall, and the later offers now due queued.
  bool followTheWall(std::string& error);
  void queueUnqueuedLinesOf(const board::Wall& wall);
  // Puts the waiting lines on the wall and commits the batch; false when
  // what it holds could not be stored (the packets must stay). With
  // keepGoing the lines go in parts, each after the first its own batch,
  // until none waits or keepGoing says no.
  bool finishBatch(PollSummary& summary);
  // Up to limit (-1: all) of the waiting lines; taken is how many waited.
  // committed: the batch was committed with the wall's save.
  bool putWaitingOnWall(PollSummary& summary, int limit, int& taken, bool& committed, bool& lost);
  // The lines this poll merged that the wall it saved last shows, named in
  // the log at the poll's end; the others only counted.
  void noteWhatReachedTheWall(const board::Wall& wall, std::vector<NetLine>& shown,
                              const std::vector<board::WallEntry>& entries);
  void logWhatReachedTheWall();
  int64_t pruneBefore() const;
  // A line's board shows by its name only when the name is that board's:
  // the first board that used it, and never this board's own name from
  // another board. Any other line shows its board's address instead.
  void showUntrustedNamesAsAddresses(std::vector<NetLine>& lines);
  // Lines dated ahead of this board's clock by more than a few minutes are
  // placed at their arrival (logged when they join the wall).
  void placeLinesDatedAhead(std::vector<NetLine>& lines);
  // The history brought in line with wall, the wall file as a merge left it:
  // merged (with entries, the entry each was merged as) on the wall or
  // pushed off already, and lines it held as shown that are gone now. With
  // temporary, the save of that file is noted first with the marks it
  // changes (NetState::markPlacing), so that a save that does not happen
  // takes them back.
  bool markWhatTheWallShows(const board::Wall& wall, const std::vector<NetLine>& merged,
                            const std::vector<board::WallEntry>& entries,
                            const std::string& temporary = std::string());
  // The lines of a packet that are not this wall's own, which come back
  // from the board and count as duplicates (a forged one is logged).
  std::vector<NetLine> takeOwnLinesBack(std::vector<NetLine>& lines, const std::string& packet,
                                        PollSummary& summary);

  std::string modulePath_;
  NetSettings settings_;
  Log log_;
  Filter filter_;
  std::unique_ptr<NetState> state_;
  // The lines this run posted (a caller's in the visit): no merge of the run
  // pushes them off the wall.
  std::vector<board::WallEntry> keep_;
  // The packets left outside the directories read were logged: a visit,
  // which polls again on every redraw, says so once.
  bool outsideLogged_ = false;
  // Between beginPost and finishPost.
  bool posting_ = false;
  // What one poll's merges did, for its log.
  struct Reached {
    std::vector<NetLine> lines;  // on the wall as last saved, with the entries they show as
    std::vector<board::WallEntry> entries;
    int more = 0;      // merged, and not on that wall (older, or pushed off by a later part)
    bool cut = false;  // the merge was called off with lines still waiting
  } reached_;
};

}  // namespace ftn
