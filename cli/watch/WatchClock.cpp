// The round schedule, the same for every clock.
#include "WatchClock.h"

#include <algorithm>

namespace ovix::cli {

MonotonicTime NextRoundStart(MonotonicTime lastStart, MonotonicTime interval, MonotonicTime now) {
  return std::max(lastStart + interval, now);
}

}  // namespace ovix::cli
