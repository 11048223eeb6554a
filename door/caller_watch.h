// The two clocks that end a visit whose caller is still on the line: the
// inactivity limit (with a warning a little before it) and the minutes the BBS
// gave the caller. Pure arithmetic on milliseconds of a steady clock, so that
// the host decides what is due and the tests need no waiting.
#pragma once

#include <cstdint>

namespace door {

class CallerWatch {
 public:
  using Ms = int64_t;
  static constexpr Ms kNoLimit = -1;

  // idleLimit: milliseconds without a key that end the visit; timeLimit:
  // milliseconds from start that end it. Either may be kNoLimit.
  CallerWatch(Ms start, Ms idleLimit, Ms timeLimit);

  enum class Event {
    kNone,         // nothing is due yet
    kIdleWarning,  // show the warning; then warned()
    kIdleOut,      // the caller sat idle past the limit
    kTimeUp,       // the caller's minutes are used up
  };
  struct Due {
    Event event;
    Ms wait;  // with kNone: milliseconds until something is due; -1 when nothing ever is
  };
  Due due(Ms now) const;

  // A key came in: the idle clock starts again, and a warning shown is over.
  void keyTyped(Ms now);
  void warned() { warned_ = true; }
  bool warningShown() const { return warned_; }

  // How long before the limit the warning comes: a minute, or a quarter of a
  // short limit.
  Ms warningLead() const;
  Ms idleLimit() const { return idleLimit_; }

 private:
  Ms idleLimit_;
  Ms timeEnds_;  // kNoLimit for none
  Ms lastKey_;
  bool warned_ = false;
};

// The steady clock the watch is given, in its milliseconds.
CallerWatch::Ms steadyMs();

}  // namespace door
