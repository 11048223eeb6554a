#include "door/line_pacer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace door {

namespace {

constexpr LinePacer::Micros kSecond = 1'000'000;

// A clock that moves only when waited on, and remembers what was written when.
class FakeClock final : public LinePacer::Clock {
 public:
  LinePacer::Micros now() override { return now_; }
  bool waitUntil(LinePacer::Micros then) override {
    if (waitsLeft_ == 0) return false;
    if (waitsLeft_ > 0) --waitsLeft_;
    if (then > now_) now_ = then;
    return true;
  }
  void advance(LinePacer::Micros by) { now_ += by; }
  void cutShortAfter(int waits) { waitsLeft_ = waits; }

  struct Written {
    LinePacer::Micros at;
    std::size_t bytes;
  };
  std::vector<Written> written;
  std::function<bool(std::string_view)> writer() {
    return [this](std::string_view part) {
      written.push_back({now_, part.size()});
      return true;
    };
  }
  // Bytes handed to the line in [from, to).
  std::size_t bytesBetween(LinePacer::Micros from, LinePacer::Micros to) const {
    std::size_t n = 0;
    for (const auto& w : written) {
      if (w.at >= from && w.at < to) n += w.bytes;
    }
    return n;
  }

 private:
  LinePacer::Micros now_ = 5 * kSecond;
  int waitsLeft_ = -1;  // -1: never cut short
};

TEST(LinePacerTest, ReleasesTheBytesALineOfThatSpeedCarries) {
  for (int bps : {2400, 9600, 33600}) {
    SCOPED_TRACE(bps);
    FakeClock clock;
    LinePacer pacer(bps);
    std::size_t perSecond = static_cast<std::size_t>(bps) / 10;
    std::size_t slice = static_cast<std::size_t>(bps) / 1000;
    ASSERT_TRUE(pacer.send(std::string(3 * perSecond, 'x'), clock, clock.writer()));
    // Each second of the line carries its bytes, give or take a slice; the
    // last leaves as the third second ends.
    for (int second = 0; second < 3; ++second) {
      std::size_t n =
          clock.bytesBetween(5 * kSecond + second * kSecond, 5 * kSecond + (second + 1) * kSecond);
      EXPECT_GE(n + slice, perSecond) << second;
      EXPECT_LE(n, perSecond + slice) << second;
    }
    EXPECT_GE(clock.written.back().at, 5 * kSecond + 3 * kSecond - kSecond / 50);
    // A tenth of a second later: no credit for the pause beyond it.
    clock.advance(10 * kSecond);
    LinePacer::Micros resumed = clock.now();
    ASSERT_TRUE(pacer.send(std::string(perSecond, 'y'), clock, clock.writer()));
    EXPECT_LE(clock.bytesBetween(resumed, resumed + kSecond / 10), perSecond / 10 + slice);
  }
}

TEST(LinePacerTest, AWaitCutShortEndsTheSending) {
  FakeClock clock;
  LinePacer pacer(9600);
  clock.cutShortAfter(2);
  EXPECT_FALSE(pacer.send(std::string(960, 'x'), clock, clock.writer()));
  EXPECT_EQ(clock.written.size(), 3u);  // the first slice at once, two after a wait

  LinePacer failing(9600);
  FakeClock other;
  int writes = 0;
  EXPECT_FALSE(failing.send(std::string(100, 'x'), other,
                            [&writes](std::string_view) { return ++writes < 2; }));
  EXPECT_EQ(writes, 2);
}

}  // namespace

}  // namespace door
