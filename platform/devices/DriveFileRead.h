// One drive file read whole, within the size a drive file may have: how a file is opened and
// what counts as a regular file is the OS's (DriveFileReadPosix.cpp, windows/DriveFileRead.cpp).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace ovix::platform {

// The whole file, links followed. Throws std::runtime_error saying what was wrong: "cannot be
// opened: …", "is a pipe, not a drive file", "2000000 bytes, more than the … a drive file may have".
std::string ReadDriveFile(const std::filesystem::path& path);

// "N bytes, more than the M a drive file may have"
std::string DriveFileTooLarge(std::uintmax_t size);

}  // namespace ovix::platform
