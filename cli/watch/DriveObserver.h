// Reads one drive for a watch round: one evaluated read through the component,
// then the health verdict and the numbers transitions are made of.
#pragma once

#include <optional>

#include "DriveObservation.h"
#include "DriveSession.h"
#include "DriveSnapshot.h"

namespace ovix::cli {

struct DriveRead {
  DriveObservation Observation;
  std::optional<DriveSnapshot> Snapshot;  // absent when the drive could not be read
};

// Makes drive `number` current and reads it once (with the component's own
// refresh on the switch).
DriveRead ReadDrive(DriveSession &session, int number);

}  // namespace ovix::cli
