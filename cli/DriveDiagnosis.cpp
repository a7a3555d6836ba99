// Why a drive could not be read, in words that point at the fix.
#include "DriveDiagnosis.h"

#include <cstdint>
#include <string_view>

namespace ovix::cli {

namespace {

using platform::DeviceError;

#ifdef _WIN32
// Chooses the message for a failed read by testing causes from the most specific to the least:
// access refused, another drive in place, not opened, and last no answer. DescribeRefusedCommand
// hands the first three to DescribeUnreadableDrive, so a cause reads the same whichever call met
// it. The privilege and search texts are fixed per platform at compile time.
constexpr std::string_view kNeedsPrivilege = "access denied; reading S.M.A.R.T. data needs Administrator rights: run ovixsmart as Administrator";
constexpr std::string_view kSearched = "looked for ATA and NVMe disks (PhysicalDrive0 to PhysicalDrive255)";
#else
constexpr std::string_view kSearched = "looked for SCSI/ATA disks (/dev/sd*) and NVMe controllers (/dev/nvme*)";
constexpr std::string_view kNeedsPrivilege = "access denied; reading S.M.A.R.T. data needs root or CAP_SYS_RAWIO";
#endif

// Each reason with the Windows error number the tool has always shown beside it.
struct ErrorName {
  DeviceError Error;
  // Only printed, never compared: the lookup goes by Error, so two reasons may share a number, as
  // IoDevice and DriveAborted share 1117.
  std::uint32_t Code;
  std::string_view Name;
};

constexpr ErrorName kErrorNames[] = {
    {DeviceError::NotFound, 2, "no such device"},      {DeviceError::NotReady, 21, "device not ready"},
    {DeviceError::GeneralFailure, 31, "device failure"}, {DeviceError::IoDevice, 1117, "I/O error"},
    {DeviceError::DriveAborted, 1117, "I/O error"},    {DeviceError::InvalidParameter, 87, "invalid device"},
    {DeviceError::NotEnoughMemory, 8, "out of memory"}, {DeviceError::NotSupported, 50, "not supported"},
    {DeviceError::InvalidFunction, 1, ""},
};

std::string ErrorText(DeviceError error) {
  for (const ErrorName& entry : kErrorNames) {
    if (entry.Error != error) continue;
    const std::string number = "error " + std::to_string(entry.Code);
    // NotFound gives "no such device (error 2)"; InvalidFunction has an empty name and gives just
    // "error 1".
    return entry.Name.empty() ? number : std::string(entry.Name) + " (" + number + ")";
  }
  // A reason outside the table has no number to show, so this text stands without one, unlike
  // GeneralFailure's "device failure (error 31)".
  return "device failure";
}

// Gone counts as unopened whatever step it came at, since the device is no longer there to answer.
bool Unopened(const drives::ReadFailure& failure) {
  return failure.Step == drives::AtaRequest::OpenDevice || failure.Kind == drives::FailureKind::Gone;
}

}  // namespace

std::string DescribeUnreadableDrive(int drive, const drives::ReadFailure& failure) {
  const std::string name = "drive " + std::to_string(drive);
  // Must stay ahead of the Unopened test: a refusal while opening the device would otherwise read
  // "cannot be opened" and lose the advice on rights.
  if (failure.Kind == drives::FailureKind::AccessDenied) return name + ": " + std::string(kNeedsPrivilege);
  if (failure.Kind == drives::FailureKind::DriveChanged) {
    return name + " changed: its device now holds another drive (serial \"" + failure.FoundSerial +
           "\"); nothing was read";
  }
  if (Unopened(failure)) return name + " cannot be opened: " + ErrorText(failure.Error);
  return name + " does not answer S.M.A.R.T. requests";
}

std::string DescribeRefusedCommand(int drive, const drives::ReadFailure& failure, const std::string& what) {
  // These causes concern the drive as a whole, so blaming the command would mislead. For other
  // failures, drive 2 and "the self-test" give "drive 2 did not accept the self-test".
  if (failure.Kind == drives::FailureKind::AccessDenied || failure.Kind == drives::FailureKind::DriveChanged ||
      Unopened(failure)) {
    return DescribeUnreadableDrive(drive, failure);
  }
  return "drive " + std::to_string(drive) + " did not accept " + what;
}

std::string DescribeNoDriveFound(const std::string& where, bool accessDenied) {
  std::string text = "no drive found";
  if (!where.empty()) text += " in " + where;
  // Returns before the search hint: when access was refused, the places searched are not the
  // problem.
  if (accessDenied) return text + ": " + std::string(kNeedsPrivilege);
  // The machine's drives: say where they were looked for, and how to try the tool without any.
  if (where.empty()) text += ": " + std::string(kSearched) + "; --sample shows the bundled sample drives";
  return text;
}

}  // namespace ovix::cli
