// Reads a drive profile (the JSON description of a simulated drive) into the drive's initial state.
#pragma once

#include <string_view>
#include <variant>

#include "DriveImage.h"
#include "NvmeImage.h"

namespace ovix::platform {

// A profile's drive: an ATA drive, or with "kind": "nvme" an NVMe controller.
using ProfileDrive = std::variant<DriveImage, NvmeImage>;
// Throws ProfileError (a std::runtime_error) naming the place in the profile and the problem.
ProfileDrive ParseProfile(std::string_view text);

}  // namespace ovix::platform
