// Reads one drive for a watch round: one evaluated read through the component,
// then the health verdict and the numbers transitions are made of.
#pragma once

#include <optional>

#include "DriveObservation.h"
#include "DriveSession.h"
#include "DriveSnapshot.h"
#include "NvmeSnapshot.h"

namespace ovix::cli {

struct DriveRead {
  DriveObservation Observation;
  std::optional<DriveSnapshot> Snapshot;  // absent when the drive could not be read
};

// Makes drive `number` current and reads it once (with the component's own
// refresh on the switch).
DriveRead ReadDrive(DriveSession &session, int number);

struct NvmeWatchRead {
  DriveObservation Observation;
  std::optional<NvmeSnapshot> Snapshot;  // absent when the drive could not be read
};

// Reads an NVMe drive once (two admin commands): its verdict, and the health log's media errors
// and error-log entries as the counters whose growth is a transition. NVMe drives offer no
// self-test here.
NvmeWatchRead ReadNvmeForWatch(const nvme::NvmeDrive &drive);

}  // namespace ovix::cli
