// Reads a blob saved by skdump (tagged records of a real drive's sectors) into a simulated drive.
#pragma once

#include <string_view>

#include "DriveImage.h"

namespace ovix::platform {

// Throws std::runtime_error saying what is wrong with the blob (truncated record, wrong size,
// missing or repeated IDENTIFY record).
DriveImage ParseSkdumpBlob(std::string_view bytes);

}  // namespace ovix::platform
