// The tool's health verdict of the current drive: the health module's assessment of what the
// component read, with the attributes below the warning limit when the user chose one.
#pragma once

#include "DriveSession.h"
#include "ExitCodes.h"
#include "OvixSmartHealth.h"

namespace ovix::cli {

// Call right after a successful evaluated read of the current drive.
health::HealthAssessment AssessCurrentDrive(DriveSession& session, const Evaluation& evaluation);

// 0 good, 3 caution, 4 bad, 2 unknown.
ExitCode ExitCodeFor(health::HealthLevel level);

}  // namespace ovix::cli
