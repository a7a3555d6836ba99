// Why a drive could not be read, in words that point at the fix.
#include "DriveDiagnosis.h"

#include <string_view>

namespace ovix::cli {

namespace {

#ifdef _WIN32
constexpr std::string_view kNeedsPrivilege = "access denied; reading S.M.A.R.T. data needs Administrator rights: run ovixsmart as Administrator";
constexpr std::string_view kSearched = "looked for ATA and NVMe disks (PhysicalDrive0 to PhysicalDrive255)";
#else
constexpr std::string_view kSearched = "looked for SCSI/ATA disks (/dev/sd*) and NVMe controllers (/dev/nvme*)";
constexpr std::string_view kNeedsPrivilege = "access denied; reading S.M.A.R.T. data needs root or CAP_SYS_RAWIO";
#endif

struct ErrorName {
  DWORD Code;
  std::string_view Name;
};

constexpr ErrorName kErrorNames[] = {
    {ERROR_FILE_NOT_FOUND, "no such device"},   {ERROR_NOT_READY, "device not ready"},
    {ERROR_GEN_FAILURE, "device failure"},      {ERROR_IO_DEVICE, "I/O error"},
    {ERROR_INVALID_PARAMETER, "invalid device"}, {ERROR_NOT_ENOUGH_MEMORY, "out of memory"},
    {ERROR_NOT_SUPPORTED, "not supported"},
};

std::string ErrorText(DWORD code) {
  std::string text = "error " + std::to_string(code);
  for (const ErrorName& entry : kErrorNames) {
    if (entry.Code == code) return std::string(entry.Name) + " (" + text + ")";
  }
  return text;
}

bool IsAccessDenied(const DriveProbe& probe) { return probe.AccessDenied(); }

}  // namespace

std::string DescribeUnreadableDrive(int drive, const DriveProbe& probe) {
  const std::string name = "drive " + std::to_string(drive);
  if (IsAccessDenied(probe)) return name + ": " + std::string(kNeedsPrivilege);
  if (!probe.Opened) return name + " cannot be opened: " + ErrorText(probe.OpenError);
  return name + " does not answer S.M.A.R.T. requests";
}

std::string DescribeRefusedCommand(int drive, const DriveProbe& probe, const std::string& what) {
  if (IsAccessDenied(probe) || !probe.Opened) return DescribeUnreadableDrive(drive, probe);
  return "drive " + std::to_string(drive) + " did not accept " + what;
}

std::string DescribeNoDriveFound(const std::string& where, const DriveProbe& firstDrive) {
  std::string text = "no drive found";
  if (!where.empty()) text += " in " + where;
  if (IsAccessDenied(firstDrive)) return text + ": " + std::string(kNeedsPrivilege);
  // The machine's drives: say where they were looked for, and how to try the tool without any.
  if (where.empty()) text += ": " + std::string(kSearched) + "; --sample shows the bundled sample drives";
  return text;
}

}  // namespace ovix::cli
