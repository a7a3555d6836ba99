// Time as watch sees it: the wall-clock time for what it remembers and
// schedules by the calendar, a monotonic time that rounds are spaced on, and a
// sleep until the next round that SIGHUP cuts short and SIGTERM/SIGINT end.
// Tests put a simulated clock in its place.
#pragma once

#include <chrono>

#include "Calendar.h"

namespace ovix::cli {

enum class WakeReason { Timeout, Hangup, Stop };

// Time since an arbitrary start, never set back or forward; rounds are spaced
// on it, so a change of the wall clock moves no round.
using MonotonicTime = std::chrono::milliseconds;

class WatchClock {
 public:
  virtual ~WatchClock() = default;
  virtual EpochSeconds Now() = 0;
  virtual MonotonicTime Monotonic() = 0;
  // Returns once Monotonic() has reached `deadline` (Timeout), or earlier on a
  // hang-up or a stop request.
  virtual WakeReason SleepUntil(MonotonicTime deadline) = 0;
  // Polled between drives, so that a stop ends a round within one drive's read.
  virtual bool StopRequested() = 0;
};

// When the round after one that started at `lastStart` starts, seen at `now`
// (once that round is over): `interval` after `lastStart`, or at once when the
// round ran past that. A round that overran moves the schedule with it, so the
// rounds it missed are not made up in a burst.
MonotonicTime NextRoundStart(MonotonicTime lastStart, MonotonicTime interval, MonotonicTime now);

// The system clocks with the stop and hang-up requests caught. On POSIX systems
// (WatchClockPosix.cpp) SIGTERM and SIGINT stop and SIGHUP starts a round, through
// a self-pipe: the handlers only write a byte, and the sleep is a poll on the
// pipe, so no signal is lost between a check and the sleep. On Windows
// (windows/WatchClock.cpp) the console's Ctrl-C, Ctrl-Break and close stop it,
// through an event the sleep waits on; there is no hang-up. One instance at a
// time; the former handlers come back when it is destroyed.
class SystemWatchClock : public WatchClock {
 public:
  SystemWatchClock();
  ~SystemWatchClock() override;
  SystemWatchClock(const SystemWatchClock &) = delete;
  SystemWatchClock &operator=(const SystemWatchClock &) = delete;

  EpochSeconds Now() override;
  MonotonicTime Monotonic() override;
  WakeReason SleepUntil(MonotonicTime deadline) override;
  bool StopRequested() override;
};

}  // namespace ovix::cli
