/*
 * Works out from the last key and the fixed end of the caller's time which event is due, or how
 * long the host may wait before asking again. The caller passes in each moment.
 */
#include "door/caller_watch.h"

#include <algorithm>
#include <chrono>

namespace door {

CallerWatch::CallerWatch(Ms start, Ms idleLimit, Ms timeLimit)
    : idleLimit_(idleLimit),
      timeEnds_(timeLimit == kNoLimit ? kNoLimit : start + timeLimit),
      lastKey_(start) {}

CallerWatch::Ms CallerWatch::warningLead() const {
  // A limit of 300000 gives 60000, since its quarter is 75000; a limit of 120000 gives 30000.
  return std::min<Ms>(60000, idleLimit_ / 4);
}

void CallerWatch::keyTyped(Ms now) {
  lastKey_ = now;
  warned_ = false;
}

CallerWatch::Due CallerWatch::due(Ms now) const {
  Ms wait = -1;
  auto soonest = [&wait](Ms left) { wait = wait < 0 ? left : std::min(wait, left); };
  if (timeEnds_ != kNoLimit) {
    // Tested before the idle limit, so used-up time wins when both have run out.
    if (now >= timeEnds_) return {Event::kTimeUp, 0};
    soonest(timeEnds_ - now);
  }
  if (idleLimit_ != kNoLimit) {
    Ms idleEnds = lastKey_ + idleLimit_;
    if (now >= idleEnds) return {Event::kIdleOut, 0};
    Ms warnAt = idleEnds - warningLead();
    if (!warned_) {
      if (now >= warnAt) return {Event::kIdleWarning, 0};
      soonest(warnAt - now);
    } else {
      soonest(idleEnds - now);
    }
  }
  return {Event::kNone, wait};
}

CallerWatch::Ms steadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace door
