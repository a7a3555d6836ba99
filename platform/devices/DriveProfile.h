// Reads a drive profile (the JSON description of a simulated drive) into the drive's initial state.
#pragma once

#include <string_view>

#include "DriveImage.h"

namespace ovix::platform {

// Throws ProfileError (a std::runtime_error) naming the place in the profile and the problem.
DriveImage ParseDriveProfile(std::string_view text);

}  // namespace ovix::platform
