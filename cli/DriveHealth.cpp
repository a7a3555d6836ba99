// The verdict of one read and the exit status that goes with it.
#include "DriveHealth.h"

#include "AtaSectors.h"
#include "OvixSmartCore.h"
#include "ToolDriveDatabase.h"

namespace ovix::cli {

namespace {

// A sector the read did not bring stays an all-zero record.
template <typename Record>
Record RecordOf(const std::optional<platform::AtaSector>& sector) {
  // After this a missing sector and one full of zeros look the same; code that must tell them
  // apart has to ask the AtaReading.
  return sector ? platform::FromSector<Record>(*sector) : Record{};
}

}  // namespace

SmartRecords RecordsOf(const drives::AtaReading& reading) {
  SmartRecords records;
  records.Data = RecordOf<OvixSmartReport>(reading.Data);
  records.Limits = RecordOf<OvixSmartLimits>(reading.Thresholds);
  records.Log = RecordOf<OvixSmartLog>(reading.ErrorLog);
  // Unlike the sectors, a missing status answer stays visible as an empty optional instead of
  // turning into zeros.
  if (reading.StatusAnswer) records.Status = health::StatusAnswer{reading.StatusAnswer->lbaMid, reading.StatusAnswer->lbaHigh};
  return records;
}

health::SmartSectors SectorsOf(const SmartRecords& records) {
  return health::SmartSectors{records.Data, records.Limits, records.Log, ovix::core::AttributeNameTable(),
                              records.Status};
}

health::HealthAssessment AssessDrive(const std::string& model, const std::string& firmware, drivedb::DriveKind kind,
                                     const health::SmartSectors& sectors, const Evaluation& evaluation,
                                     std::optional<int> warningLimit) {
  health::DriveReading reading = health::ReadingFromSectors(sectors);
  // Has to run between building the reading and assessing it, so that the verdict rests on values
  // read in the formats for this model and firmware.
  ApplyFormats(reading, model, firmware, kind);
  health::HealthAssessment assessment = health::AssessHealth(reading);
  // Without a user's limit the evaluation is not consulted, and the verdict is the health module's
  // alone.
  if (warningLimit) {
    std::vector<health::HealthReason> warnings;
    for (int slot = 0; slot < kSlotCount; ++slot) {
      // The same slot number indexes the evaluation and the sectors, so both must come from the
      // same read.
      if (evaluation.Slots[slot].BelowWarning) {
        warnings.push_back(health::WarningLimitReason(health::AttributeFromSectors(sectors, slot), *warningLimit));
      }
    }
    health::AddReasons(assessment, warnings);
  }
  return assessment;
}

// These statuses do not follow the order of the levels: Caution exits with 3 but Unknown with 2.
// The switch has no default, so a compiler can warn when a new level is not handled; the return
// after it covers values outside the enumeration.
ExitCode ExitCodeFor(health::HealthLevel level) {
  switch (level) {
    case health::HealthLevel::Good: return kExitOk;
    case health::HealthLevel::Caution: return kExitCaution;
    case health::HealthLevel::Bad: return kExitBad;
    case health::HealthLevel::Unknown: return kExitNoDrive;
  }
  return kExitNoDrive;
}

}  // namespace ovix::cli
