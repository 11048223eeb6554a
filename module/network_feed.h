// The wall's link to its board's network, as one visit sees it. With a
// network settings file beside the module (<module>.NET) a line a caller
// saves is posted at once, and what the board's tosser left for the wall's
// point is read at the visit's start and on every redraw; without that file
// the feed does nothing and the wall is local. The network's work of a
// visit is bounded: it stops when its time is up or the caller hangs up, and
// what it left waits for the next run. Whatever fails on the network
// side is logged through the host's log and never reaches the caller: the
// visit goes on with the wall as the file holds it.
#pragma once

#include <memory>
#include <string>

#include "board/moderation.h"
#include "board/wall_entry.h"
#include "host/host.h"

namespace ftn {
class WallNetwork;
}  // namespace ftn

namespace wall {

class NetworkFeed {
 public:
  // Logs through the visit's host.
  explicit NetworkFeed(host::HostContext& context);
  ~NetworkFeed();
  NetworkFeed(const NetworkFeed&) = delete;
  NetworkFeed& operator=(const NetworkFeed&) = delete;

  // Reads the module's network settings; the network's database is opened
  // when the visit first needs it.
  // Incoming lines pass rules (a read-only author's or a refused line is kept
  // off the wall, and the log says why).
  void start(const std::string& modulePath, const board::ModerationRules& rules);
  bool linked() const { return linked_; }

  // A line a caller adds is posted in the step that saves it: beginPost once
  // the line is typed, before the wall's lock is taken (the network is opened
  // then, if it is not yet, and its database taken for the post); post with
  // the entry as stored, while the lock is held; finishPost once the change
  // is over, saved or not: what was queued goes into the board's inbound as
  // a packet, or stays queued for the next run when it cannot, logged either
  // way.
  void beginPost();
  void post(const board::WallEntry& entry);
  void finishPost();

  // Sends what is queued, reads the packets left for the point and merges
  // their lines into the wall file under its lock, for a few seconds at most
  // and no longer than the caller stays. True when the wall file changed:
  // the visit's wall and the exports are then out of date.
  bool receive();

 private:
  void log(const std::string& line);

  host::HostContext& context_;
  // Opens the network's database once; false when the network is out.
  bool opened();

  bool linked_ = false;  // a settings file is there (usable or not)
  bool opened_ = false;
  bool posting_ = false;  // between a beginPost that took the database and finishPost
  board::ModerationRules rules_;
  std::unique_ptr<ftn::WallNetwork> network_;  // null: local, or the network is out this visit
};

}  // namespace wall
