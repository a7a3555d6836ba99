// Reads one drive for a watch round: one evaluated read through the component, then the health
// verdict and the numbers transitions are made of.
#pragma once

#include "DriveObservation.h"
#include "DriveSession.h"

namespace ovix::cli {

// Makes drive `number` current without the extra reads of AutoRead, reads it once and judges it.
DriveObservation ObserveDrive(DriveSession& session, int number);

}  // namespace ovix::cli
