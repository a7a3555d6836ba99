// Tells apart why a drive could not be read (no privilege, cannot be opened, does not answer),
// so that the message points at the fix.
#pragma once

#include <string>
#include <vector>

#include "OvixPlatform.h"
#include "OvixSmartHost.h"

namespace ovix::cli {

// What a second look at an unreadable drive found.
using DriveProbe = OvixDriveAccess;

// Opens the drive's device path once more and looks through the requests made on it.
inline DriveProbe ProbeDrive(int drive, const std::vector<ovix::platform::DeviceRequest>& requests) {
  return OvixProbeDriveAccess(drive, requests);
}

// "drive N ..." with the cause.
std::string DescribeUnreadableDrive(int drive, const DriveProbe& probe);
// "drive N did not accept <what>", unless the drive could not be opened or was refused to us.
std::string DescribeRefusedCommand(int drive, const DriveProbe& probe, const std::string& what);
// "no drive found" with the cause when drive 0 was refused; `where` names a folder, or is empty for
// the machine's drives, which the message then says where it looked for.
std::string DescribeNoDriveFound(const std::string& where, const DriveProbe& firstDrive);

}  // namespace ovix::cli
