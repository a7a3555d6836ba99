// Tells apart why a drive could not be read (no privilege, cannot be opened, does not answer, is
// another drive now), so that the message points at the fix.
#pragma once

#include <string>

#include "DriveReading.h"

namespace ovix::cli {

// "drive N ..." with the cause of a failed read.
std::string DescribeUnreadableDrive(int drive, const drives::ReadFailure& failure);
// "drive N did not accept <what>", unless the drive could not be opened or was refused to us.
std::string DescribeRefusedCommand(int drive, const drives::ReadFailure& failure, const std::string& what);
// "no drive found" with the cause when the drives were refused to us; `where` names a folder, or
// is empty for the machine's drives, which the message then says where it looked for.
std::string DescribeNoDriveFound(const std::string& where, bool accessDenied);

}  // namespace ovix::cli
