/*
 * Replays timed visits against a CallerWatch and checks which event is due and how long the wait
 * is until the next one. Each case builds one watch that starts at moment 0 and feeds it the steps
 * in order, so a step sees the effect of the keys and warnings before it. The moments are plain
 * numbers of milliseconds handed in by the test, so hours pass without any sleeping.
 */
#include "door/caller_watch.h"

#include <gtest/gtest.h>

#include <vector>

namespace door {

namespace {

using Event = CallerWatch::Event;
constexpr CallerWatch::Ms kNone = CallerWatch::kNoLimit;

// One step of a visit: at a moment, a key is typed, the warning is shown, or
// what is due is asked for.
struct Step {
  enum { kAsk, kKey, kWarned } what;
  CallerWatch::Ms at;
  Event event = Event::kNone;
  // Compared only when the step expects kNone; -1 means that nothing will fall due, as when both
  // limits are off.
  CallerWatch::Ms wait = 0;
};

struct Case {
  const char* name;
  CallerWatch::Ms idle;
  CallerWatch::Ms time;
  std::vector<Step> steps;
};

// Five minutes of idling warn at 300000 - 60000 = 240000, a limit of 2000 at 2000 - 500 = 1500. A
// key at 260000 moves the warning to 260000 + 240000 = 500000, so at 300000 the wait is 200000.
TEST(CallerWatchTest, TellsWhatIsDueAndHowLongUntilTheNextThing) {
  const Case cases[] = {
      {"five minutes idle: a warning a minute before",
       300000,
       kNone,
       {{Step::kAsk, 0, Event::kNone, 240000},
        {Step::kAsk, 239999, Event::kNone, 1},
        {Step::kAsk, 240000, Event::kIdleWarning},
        {Step::kWarned, 240000},
        {Step::kAsk, 240000, Event::kNone, 60000},
        {Step::kAsk, 300000, Event::kIdleOut}}},
      {"a key after the warning starts the clock again",
       300000,
       kNone,
       {{Step::kAsk, 250000, Event::kIdleWarning},
        {Step::kWarned, 250000},
        {Step::kKey, 260000},
        {Step::kAsk, 300000, Event::kNone, 200000},
        {Step::kAsk, 500000, Event::kIdleWarning}}},
      {"a short limit warns a quarter before",
       2000,
       kNone,
       {{Step::kAsk, 0, Event::kNone, 1500}, {Step::kAsk, 1500, Event::kIdleWarning}}},
      {"the minutes run out before the idle limit",
       300000,
       60000,
       {{Step::kKey, 50000},
        {Step::kAsk, 59999, Event::kNone, 1},
        {Step::kAsk, 60000, Event::kTimeUp}}},
      {"time up wins over idle out when both are due",
       1000,
       1000,
       {{Step::kAsk, 5000, Event::kTimeUp}}},
      {"no minutes left: up at once", 300000, 0, {{Step::kAsk, 0, Event::kTimeUp}}},
      {"no limits: nothing is ever due",
       kNone,
       kNone,
       {{Step::kAsk, 0, Event::kNone, -1}, {Step::kAsk, 1LL << 40, Event::kNone, -1}}},
  };
  for (const auto& c : cases) {
    CallerWatch watch(0, c.idle, c.time);
    for (const auto& step : c.steps) {
      SCOPED_TRACE(::testing::Message() << c.name << " at " << step.at);
      if (step.what == Step::kKey) {
        watch.keyTyped(step.at);
        // A key has to take back the shown warning, or the next idle stretch would bring none.
        EXPECT_FALSE(watch.warningShown());
      } else if (step.what == Step::kWarned) {
        watch.warned();
      } else {
        CallerWatch::Due due = watch.due(step.at);
        EXPECT_EQ(due.event, step.event);
        if (step.event == Event::kNone) {
          EXPECT_EQ(due.wait, step.wait);
        }
      }
    }
  }
}

}  // namespace

}  // namespace door
