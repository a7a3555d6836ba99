// The drive database's firmware-bug flags (`-F`) that change what the tool reads of a drive, and
// the corrected records it shows, judges and follows. The component's own outputs (report, csv,
// its events) read the sectors as the drive sent them.
#pragma once

#include <string>
#include <vector>

#include "DriveHealth.h"
#include "DriveReading.h"

namespace ovix::cli {

struct FirmwareBugs {
  // samsung: some two- and four-byte quantities of the SMART data structures are byte-swapped. Of
  // what the tool shows, that is the error log's error count (smartctl's manual names it among the
  // signs); the revision word is left as read (the manual does not say it is swapped).
  bool SwappedQuantities = false;
  // samsung2: the error log's error count is byte-swapped.
  bool SwappedErrorCount = false;
  // samsung3: a self-test reported still in progress with 0% remaining (status F0h) has completed.
  bool FinishedSelfTestShownRunning = false;
};

// The flags among an entry's `-F` words that the tool acts on; others are ignored.
FirmwareBugs FirmwareBugsFrom(const std::vector<std::string>& flags);

// `records` as the drive means them.
void CorrectForFirmwareBugs(SmartRecords& records, const FirmwareBugs& bugs);

// RecordsOf with the corrections the drive database gives for the drive's model and firmware.
SmartRecords CorrectedRecordsOf(const drives::AtaReading& reading);

}  // namespace ovix::cli
