// Reads one drive for a watch round: one evaluated read, then the health verdict
// and the numbers transitions are made of.
#pragma once

#include <optional>

#include "DriveObservation.h"
#include "ToolDrives.h"
#include "DriveSnapshot.h"
#include "NvmeSnapshot.h"

namespace ovix::cli {

struct DriveRead {
  DriveObservation Observation;
  std::optional<DriveSnapshot> Snapshot;  // absent when the drive could not be read or was left asleep
  drives::PowerMode Power = drives::PowerMode::Unknown;
  bool Skipped = false;  // left asleep by the power policy: nothing but CHECK POWER MODE was sent
  drives::AtaReading Reading;  // the read itself, as the history store keeps it
};

// Reads drive `number` once, under the power policy unless `anyMode`.
DriveRead ReadDrive(ToolDrives &drives, int number, bool anyMode = false);

struct NvmeWatchRead {
  DriveObservation Observation;
  std::optional<NvmeSnapshot> Snapshot;  // absent when the drive could not be read
};

// Reads an NVMe drive once (two admin commands): its verdict, and the health log's media errors
// and error-log entries as the counters whose growth is a transition. NVMe drives offer no
// self-test here.
NvmeWatchRead ReadNvmeForWatch(drives::DriveSet &set, const nvme::NvmeDrive &drive);

}  // namespace ovix::cli
