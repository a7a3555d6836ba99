// One read of a drive as the history store keeps it: identity by serial number and WWN, power
// mode, verdict, and every attribute's bytes and raw value (or the NVMe health log's fields).
#pragma once

#include <string>

#include "DriveReading.h"
#include "DriveSnapshot.h"
#include "NvmeSnapshot.h"
#include "OvixHistory.h"

namespace ovix::cli {

// The drive's World Wide Name from IDENTIFY (words 108 to 111) as 16 hex digits; empty when the
// drive reports none.
std::string WwnOf(const drives::AtaReading& reading);

// `snapshot` null: a drive left asleep (kept as skipped) or one that could not be read (verdict
// "unknown", no values). A drive left asleep was sent nothing but CHECK POWER MODE, so its identity
// is what discovery knows of it (`entry`).
history::Reading AtaHistoryReading(const drives::DriveEntry& entry, const drives::AtaReading& reading,
                                   const DriveSnapshot* snapshot, history::Seconds time);
history::Reading NvmeHistoryReading(const nvme::NvmeDrive& drive, const NvmeSnapshot* snapshot, history::Seconds time);

// "good", "caution", "bad", "unknown".
const char* VerdictName(health::HealthLevel level);

}  // namespace ovix::cli
