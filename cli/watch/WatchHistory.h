// What watch hands the history store each round; the store itself is built only where SQLite is
// (not in the Windows programs), so watch knows it through this seam alone.
#pragma once

#include "DriveReading.h"
#include "DriveSnapshot.h"
#include "NvmeSnapshot.h"
#include "WatchClock.h"

namespace ovix::cli {

class WatchHistory {
 public:
  virtual ~WatchHistory() = default;
  // A new round: what an abandoned one collected is dropped.
  virtual void BeginRound() = 0;
  // One drive's read of this round: `snapshot` null when it could not be read or was left asleep.
  // `entry`: what discovery knows of the drive (the identity of one left asleep).
  virtual void AddAta(const drives::DriveEntry& entry, const drives::AtaReading& reading,
                      const DriveSnapshot* snapshot) = 0;
  virtual void AddNvme(const nvme::NvmeDrive& drive, const NvmeSnapshot* snapshot) = 0;
  // True when the drive's caution is acknowledged in the store and no counter grew since: watch then
  // holds it as good and raises no alert for it.
  virtual bool Acknowledged(const DriveSnapshot& snapshot) = 0;
  // The round is finished: its readings are written (or kept for the next round when the store
  // cannot be written now), then a little of the retention work is done.
  virtual void EndRound(EpochSeconds now) = 0;
};

}  // namespace ovix::cli
