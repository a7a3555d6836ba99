// When watch rounds start: an interval after the start of the round before, at whatever
// sub-second phase that was; at once after a round that overran, with the schedule moved along
// rather than the missed rounds made up; and the system clock's sleep, to the millisecond.
#include <gtest/gtest.h>

#include <chrono>

#include "WatchClock.h"
#include "WatchHarness.h"

namespace ovix::testing {
namespace {

using cli::MonotonicTime;
using std::chrono::milliseconds;

TEST(WatchRoundTiming, NextStartIsAnIntervalAfterTheLastStartOrAtOnce) {
  struct Case {
    const char* Name;
    long long LastStart, Interval, Now, Next;  // milliseconds
  };
  const Case kCases[] = {
      {"a short round waits out the interval", 12700, 2000, 12900, 14700},
      {"a round that ended just in time", 12700, 2000, 14700, 14700},
      {"a round that overran starts the next at once", 12700, 2000, 17200, 17200},
      {"an overrun of several intervals still starts one round", 500, 1000, 9400, 9400},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(cli::NextRoundStart(milliseconds(c.LastStart), milliseconds(c.Interval), milliseconds(c.Now)),
              milliseconds(c.Next));
  }
}

struct Schedule {
  const char* Name;
  long long FirstStart;                 // milliseconds on the monotonic clock
  std::vector<long long> ReadCosts;     // how long each round's one drive takes to read
  std::vector<long long> ExpectedWakes;  // starts of the rounds after the first
};

TEST(WatchRoundTiming, TheWatcherSpacesRoundsOnTheMonotonicClock) {
  const Schedule kSchedules[] = {
      {"rounds at a sub-second phase keep it", 12700, {300, 300, 300, 300}, {14700, 16700, 18700}},
      {"a phase just before a whole second", 10999, {1, 1, 1}, {12999, 14999}},
      {"a round that overran: the next at once, then the interval again",
       12700,
       {300, 2500, 300, 300},
       {14700, 17200, 19200}},
      {"every round overruns: one after the other, never two at once", 400, {2600, 2600, 2600}, {3000, 5600}},
  };
  for (const Schedule& s : kSchedules) {
    SCOPED_TRACE(s.Name);
    cli::WatchSettings settings;
    settings.IntervalSeconds = 2;
    WatchHarness watch(1765850000, settings);
    watch.Put("0.json", TestDrive{});
    watch.Start();
    watch.Clock().SetMonotonic(milliseconds(s.FirstStart));
    std::vector<MonotonicTime> costs;
    for (long long cost : s.ReadCosts) costs.push_back(milliseconds(cost));
    watch.Clock().QueueReadCosts(costs);
    watch.Clock().AllowSleeps(static_cast<int>(s.ExpectedWakes.size()));
    EXPECT_EQ(watch.RunLoop(), 0) << "the loop ends when the sleeps run out";
    std::vector<MonotonicTime> expected;
    for (long long wake : s.ExpectedWakes) expected.push_back(milliseconds(wake));
    EXPECT_EQ(watch.Clock().Wakes(), expected);
  }
}

TEST(WatchRoundTiming, TheSystemClockSleepsToTheMillisecond) {
  cli::SystemWatchClock clock;
  const MonotonicTime deadline = clock.Monotonic() + milliseconds(1300);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(clock.SleepUntil(deadline), cli::WakeReason::Timeout);
  const auto slept = std::chrono::steady_clock::now() - start;
  EXPECT_GE(clock.Monotonic(), deadline);
  EXPECT_GE(slept, milliseconds(1250)) << "not cut short to a whole second";
  EXPECT_LT(slept, milliseconds(2500));
  const auto again = std::chrono::steady_clock::now();
  EXPECT_EQ(clock.SleepUntil(clock.Monotonic() - milliseconds(500)), cli::WakeReason::Timeout);
  EXPECT_LT(std::chrono::steady_clock::now() - again, milliseconds(200)) << "a deadline passed ends the sleep at once";
}

}  // namespace
}  // namespace ovix::testing
