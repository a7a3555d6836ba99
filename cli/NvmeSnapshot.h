// Everything the tool prints about one NVMe drive, from one health read (two admin commands), and
// for show --all the controller's logs too.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "DriveSet.h"
#include "NvmeLogs.h"
#include "OvixNvme.h"
#include "OvixSmartHealth.h"

namespace ovix::cli {

struct NvmeSnapshot {
  std::string Name;    // "nvme0"
  std::string OsName;  // its device ("/dev/nvme0", "\\.\PhysicalDrive1"), empty for a simulated drive
  nvme::NvmeIdentity Identity;
  nvme::NvmeHealthInfo Health;
  health::HealthAssessment Verdict;
  std::optional<nvme::NvmeLogs> Logs;  // read only when asked for
};

// Reads drive `drive`; nothing when it cannot be read, with the reason in `failure`.
// `logs` adds the logs it chooses (the error-information and self-test logs, the temperature thresholds).
std::optional<NvmeSnapshot> TryReadNvme(drives::DriveSet& set, const nvme::NvmeDrive& drive, std::string& failure,
                                        const std::optional<nvme::NvmeLogChoice>& logs = std::nullopt);
// The same, failing with the reason (status 2).
NvmeSnapshot ReadNvme(drives::DriveSet& set, const nvme::NvmeDrive& drive,
                      const std::optional<nvme::NvmeLogChoice>& logs = std::nullopt);

// The verdict's input from a health read.
health::NvmeReading NvmeReadingOf(const nvme::NvmeIdentity& identity, const nvme::NvmeHealthInfo& info);

// Kelvin to whole degrees Celsius; nothing for 0 (not reported).
std::optional<int> Celsius(std::uint16_t kelvin);

}  // namespace ovix::cli
