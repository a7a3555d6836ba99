// Reads a folder of drive descriptions (JSON profiles and skdump blobs) into the simulated drive set.
#pragma once

#include <string>
#include <vector>

#include "DriveImage.h"

namespace ovix::platform {

// Drive N is the N-th *.json or *.skdump file in byte-wise name order; other entries are skipped.
// Throws std::runtime_error naming the folder or file and the problem.
std::vector<DriveImage> LoadDriveFolder(const std::string& directory);

}  // namespace ovix::platform
