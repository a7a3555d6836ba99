// The current drive's health verdict and the exit status that goes with it.
#include "DriveHealth.h"

#include "OvixSmartHealthReading.h"
#include "ToolDriveDatabase.h"

namespace ovix::cli {

health::HealthAssessment AssessCurrentDrive(DriveSession& session, const Evaluation& evaluation) {
  OvixSmart& smart = session.Smart();
  health::DriveReading reading = health::ReadingFromComponent(smart);
  if (const OvixDriveInfo* drive = smart.GetDriveInfo(smart.GetCurrentDrive())) {
    ApplyFormats(reading, drive->Model, drive->Firmware);
  }
  health::HealthAssessment assessment = health::AssessHealth(reading);
  if (const std::optional<int> limit = session.WarningLimit()) {
    std::vector<health::HealthReason> warnings;
    for (int slot = 0; slot < kSlotCount; ++slot) {
      if (evaluation.Slots[slot].BelowWarning) {
        warnings.push_back(health::WarningLimitReason(health::AttributeFromComponent(smart, slot), *limit));
      }
    }
    health::AddReasons(assessment, warnings);
  }
  return assessment;
}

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
