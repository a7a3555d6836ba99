// Reads a folder of drive descriptions, in byte-wise name order, into the simulated drive set.
#include "DriveFolder.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <string_view>

#include "DriveFileRead.h"
#include "DriveProfile.h"
#include "SkdumpBlob.h"

namespace ovix::platform {
namespace {

namespace fs = std::filesystem;

using DriveParser = ProfileDrive (*)(std::string_view);

struct DriveFileKind {
  std::string_view extension;
  DriveParser parse;
};

constexpr DriveFileKind kDriveFileKinds[] = {
    {".json", ParseProfile},
    {".skdump", [](std::string_view bytes) { return ProfileDrive(ParseSkdumpBlob(bytes)); }},
};

const DriveFileKind* KindOf(const std::string& name) {
  const auto found = std::find_if(std::begin(kDriveFileKinds), std::end(kDriveFileKinds),
                                  [&](const DriveFileKind& k) { return name.ends_with(k.extension); });
  return found == std::end(kDriveFileKinds) ? nullptr : &*found;
}

}  // namespace

std::string DriveFileTooLarge(std::uintmax_t size) {
  return std::to_string(size) + " bytes, more than the " + std::to_string(kMaxDriveFileBytes) +
         " a drive file may have";
}

DriveFolderContents LoadDriveFolder(const std::string& directory) {
  std::vector<std::string> names;
  try {
    for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
      const std::string name = entry.path().filename().string();
      // Drives are the files of the folder; a folder inside it is no drive, whatever its name.
      // Any other entry of a drive file's name is read, so that what cannot be read is named.
      std::error_code notFollowed;
      if (KindOf(name) != nullptr && !entry.is_directory(notFollowed)) names.push_back(name);
    }
  } catch (const fs::filesystem_error& e) {
    throw std::runtime_error("drive folder " + directory + " cannot be listed: " + e.code().message());
  }
  // std::string compares as unsigned bytes, which is the order drive numbers follow.
  std::sort(names.begin(), names.end());

  DriveFolderContents drives;
  for (const std::string& name : names) {
    const fs::path path = fs::path(directory) / name;
    try {
      ProfileDrive drive = KindOf(name)->parse(ReadDriveFile(path));
      if (DriveImage* ata = std::get_if<DriveImage>(&drive)) {
        drives.ata.push_back(std::move(*ata));
        drives.ataNames.push_back(name);
      } else {
        drives.nvme.push_back(std::get<NvmeImage>(std::move(drive)));
      }
    } catch (const std::exception& e) {
      // With '/' between folder and name on every system, as the caller wrote the folder.
      throw std::runtime_error(path.generic_string() + ": " + e.what());
    }
  }
  return drives;
}

}  // namespace ovix::platform
