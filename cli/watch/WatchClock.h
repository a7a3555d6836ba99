// Time as watch sees it: the current time, and a sleep until the next round
// that SIGHUP cuts short and SIGTERM/SIGINT end. Tests put a simulated clock in
// its place.
#pragma once

#include "Calendar.h"

namespace ovix::cli {

enum class WakeReason { Timeout, Hangup, Stop };

class WatchClock {
 public:
  virtual ~WatchClock() = default;
  virtual EpochSeconds Now() = 0;
  // Returns at `deadline` (Timeout), or earlier on a hang-up or a stop request.
  virtual WakeReason SleepUntil(EpochSeconds deadline) = 0;
  // Polled between drives, so that a stop ends a round within one drive's read.
  virtual bool StopRequested() = 0;
};

// The system clock with the stop and hang-up requests caught. On POSIX systems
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
  WakeReason SleepUntil(EpochSeconds deadline) override;
  bool StopRequested() override;
};

}  // namespace ovix::cli
