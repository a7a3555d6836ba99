// The watch clock on Windows: the sleep between rounds ends at its deadline, neither early nor
// long after it. (Under Wine a test cannot send the console's Ctrl-C or Ctrl-Break, so the stop
// path is checked on a Windows console only.)
#include <gtest/gtest.h>

#include <chrono>

#include "WatchClock.h"

namespace ovix::cli {
namespace {

TEST(WindowsWatchClock, SleepsUntilTheDeadline) {
  SystemWatchClock clock;
  EXPECT_FALSE(clock.StopRequested());
  // A deadline at a sub-second phase is kept to the millisecond, not rounded to a whole second.
  const MonotonicTime deadline = clock.Monotonic() + std::chrono::milliseconds(1300);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(clock.SleepUntil(deadline), WakeReason::Timeout);
  const auto slept = std::chrono::steady_clock::now() - start;
  EXPECT_GE(clock.Monotonic(), deadline);
  EXPECT_GE(slept, std::chrono::milliseconds(1250));
  EXPECT_LT(slept, std::chrono::seconds(3));
  EXPECT_EQ(clock.SleepUntil(clock.Monotonic() - std::chrono::seconds(1)), WakeReason::Timeout)
      << "a deadline passed ends the sleep at once";
}

}  // namespace
}  // namespace ovix::cli
