// The pace of a slow line, for --throttle: output handed to the line no
// faster than a line of so many bits per second (10 bits a byte) carries it,
// so that a sysop at the console sees the screens as a caller at that speed
// does.
//
// The clock is the caller's: the host waits on its line (a hang-up, SIGTERM
// or the caller's going cut a wait short), the tests on a clock of their own.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace door {

class LinePacer {
 public:
  using Micros = int64_t;

  class Clock {
   public:
    virtual ~Clock() = default;
    virtual Micros now() = 0;
    // Returns at `then`, or false sooner: the caller is gone.
    virtual bool waitUntil(Micros then) = 0;
  };

  explicit LinePacer(int32_t bitsPerSecond) : bitsPerSecond_(bitsPerSecond) {}

  // Hands the bytes to write in slices of about a hundredth of a second of
  // the line, each when the line has carried the ones before it. A line that
  // stood idle has no credit: after it the bytes go at the line's pace again.
  // False as soon as write fails or a wait is cut short.
  bool send(std::string_view bytes, Clock& clock,
            const std::function<bool(std::string_view)>& write);

 private:
  int32_t bitsPerSecond_;
  Micros lineFree_ = 0;  // when the line has carried all it was given
};

}  // namespace door
