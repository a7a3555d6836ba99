// Reads a folder of drive descriptions (JSON profiles and skdump blobs) into the simulated drive set.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "DriveImage.h"
#include "NvmeImage.h"

namespace ovix::platform {

// A drive file larger than this is refused before it is read: real profiles and skdump blobs are
// a few kilobytes, and a limit keeps a stray or hostile file from taking the machine's memory.
constexpr std::size_t kMaxDriveFileBytes = 1024 * 1024;

// The drives of a folder: ATA drives and NVMe controllers, each numbered on its own.
struct DriveFolderContents {
  std::vector<DriveImage> ata;
  std::vector<std::string> ataNames;  // the file name of each ATA drive: its id
  std::vector<NvmeImage> nvme;
};

// ATA drive N is the N-th entry named *.json (without "kind": "nvme") or *.skdump in byte-wise
// name order; NVMe controller N the N-th NVMe profile in the same order; entries of other names
// are ignored. An entry so named must be (or link to) a regular file of at most
// kMaxDriveFileBytes: anything else (a folder, a pipe, a device, a dangling link, a loop of links)
// refuses the whole folder, as a malformed file does. Throws std::runtime_error naming the folder
// or the entry and the problem, with the system's reason where there is one.
DriveFolderContents LoadDriveFolder(const std::string& directory);

}  // namespace ovix::platform
