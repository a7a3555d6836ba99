// The tool's health verdict of a drive: the health module's assessment of what a read gave, with
// the attributes below the warning limit when the user chose one; and the sectors of a read as the
// component's records.
#pragma once

#include <optional>
#include <string>

#include "DriveDatabase.h"
#include "DriveReading.h"
#include "ExitCodes.h"
#include "OvixSmartHealth.h"
#include "OvixSmartHealthReading.h"
#include "OvixSmartRecords.h"
#include "ToolDrives.h"

namespace ovix::cli {

// The sectors of a read as the component's records (all zero where a sector was not read).
struct SmartRecords {
  OvixSmartReport Data{};
  OvixSmartLimits Limits{};
  OvixSmartLog Log{};
  std::optional<health::StatusAnswer> Status;
};
SmartRecords RecordsOf(const drives::AtaReading& reading);
// The records as the health module takes them, named by the component's attribute names.
health::SmartSectors SectorsOf(const SmartRecords& records);

// The verdict of a successful read of the drive with this model and firmware.
health::HealthAssessment AssessDrive(const std::string& model, const std::string& firmware, drivedb::DriveKind kind,
                                     const health::SmartSectors& sectors, const Evaluation& evaluation,
                                     std::optional<int> warningLimit);

// 0 good, 3 caution, 4 bad, 2 unknown.
ExitCode ExitCodeFor(health::HealthLevel level);

}  // namespace ovix::cli
