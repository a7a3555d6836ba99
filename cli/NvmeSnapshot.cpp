// Reads an NVMe drive and says plainly why it could not be read.
#include "NvmeSnapshot.h"

#include <cstdio>

#include "ExitCodes.h"

namespace ovix::cli {

namespace {

#ifdef _WIN32
// Builds an NvmeSnapshot from one read of identity and health, adds the verdict and, on request,
// the logs. The order is fixed: the verdict takes its warning temperature from the identity, and
// the log reads take the capabilities. TryReadNvme hands a failure back as text, and ReadNvme
// throws that text.
constexpr const char* kNeedsPrivilege =
    "access denied; reading the NVMe health log needs Administrator rights: run ovixsmart as Administrator";
#else
constexpr const char* kNeedsPrivilege = "access denied; reading the NVMe health log needs root or CAP_SYS_ADMIN";
#endif

std::string Label(const nvme::NvmeDrive& drive) {
  return drive.OsName.empty() ? drive.Name : drive.Name + " (" + drive.OsName + ")";
}

std::string Failure(const nvme::NvmeDrive& drive, const nvme::NvmeDriveRead& read) {
  // Tested before the failed step, so a denial at any step gives the advice on rights instead of a
  // bare error number.
  if (read.Error == ERROR_ACCESS_DENIED) return Label(drive) + ": " + kNeedsPrivilege;
  if (read.FailedStep == "open") {
    return Label(drive) + " cannot be opened (error " + std::to_string(read.Error) + ")";
  }
  std::string text = Label(drive) + " did not answer the " + read.FailedStep + " command";
  // A nonzero status is shown in hex, such as 0x2002; at 0 the error number is shown instead.
  if (read.Status != 0) {
    char status[32];
    std::snprintf(status, sizeof status, " (status 0x%04X)", read.Status);
    text += status;
  } else {
    text += " (error " + std::to_string(read.Error) + ")";
  }
  return text;
}

}  // namespace

std::optional<int> Celsius(std::uint16_t kelvin) {
  if (kelvin == 0) return std::nullopt;
  return static_cast<int>(kelvin) - nvme::kKelvinAtZeroCelsius;
}

health::NvmeReading NvmeReadingOf(const nvme::NvmeIdentity& identity, const nvme::NvmeHealthInfo& info) {
  health::NvmeReading reading;
  reading.CriticalWarning = info.CriticalWarning;
  reading.TemperatureKelvin = info.TemperatureKelvin;
  reading.WarningTemperatureKelvin = identity.WarningTemperatureKelvin;
  reading.AvailableSpare = info.AvailableSpare;
  reading.AvailableSpareThreshold = info.AvailableSpareThreshold;
  reading.PercentageUsed = info.PercentageUsed;
  // A count too large for 64 bits stays at the maximum instead of wrapping to a small one that
  // would look healthy.
  reading.MediaErrors = info.MediaErrors.Saturated();
  return reading;
}

std::optional<NvmeSnapshot> TryReadNvme(drives::DriveSet& set, const nvme::NvmeDrive& drive, std::string& failure,
                                        const std::optional<nvme::NvmeLogChoice>& logs) {
  const nvme::NvmeDriveRead read = nvme::ReadNvmeDrive(set, drive.Index);
  // Must pass before Identity and Health are dereferenced below.
  if (!read.Readable()) {
    failure = Failure(drive, read);
    return std::nullopt;
  }
  // The verdict starts empty because its input is taken from the snapshot itself on the next line.
  NvmeSnapshot snapshot{drive.Name, drive.OsName, *read.Identity, *read.Health, {}, std::nullopt};
  snapshot.Verdict = health::AssessNvmeHealth(NvmeReadingOf(snapshot.Identity, snapshot.Health));
  // A log that cannot be read does not fail the snapshot; it carries its own state and reason.
  if (logs) snapshot.Logs = nvme::ReadNvmeLogs(set, drive.Index, snapshot.Identity.Capabilities, *logs);
  return snapshot;
}

NvmeSnapshot ReadNvme(drives::DriveSet& set, const nvme::NvmeDrive& drive,
                      const std::optional<nvme::NvmeLogChoice>& logs) {
  std::string failure;
  std::optional<NvmeSnapshot> snapshot = TryReadNvme(set, drive, failure, logs);
  if (!snapshot) throw CliError(kExitNoDrive, failure);
  return *snapshot;
}

}  // namespace ovix::cli
