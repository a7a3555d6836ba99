// Reads a folder of drive descriptions, in byte-wise name order, into the simulated drive set.
#include "DriveFolder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>

#include "DriveProfile.h"
#include "SkdumpBlob.h"

namespace ovix::platform {
namespace {

namespace fs = std::filesystem;

using DriveParser = DriveImage (*)(std::string_view);

struct DriveFileKind {
  std::string_view extension;
  DriveParser parse;
};

constexpr DriveFileKind kDriveFileKinds[] = {
    {".json", ParseDriveProfile},
    {".skdump", ParseSkdumpBlob},
};

const DriveFileKind* KindOf(const std::string& name) {
  const auto found = std::find_if(std::begin(kDriveFileKinds), std::end(kDriveFileKinds),
                                  [&](const DriveFileKind& k) { return name.ends_with(k.extension); });
  return found == std::end(kDriveFileKinds) ? nullptr : &*found;
}

std::string ReadWholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) throw std::runtime_error("cannot be opened");
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw std::runtime_error("cannot be read");
  return bytes;
}

}  // namespace

std::vector<DriveImage> LoadDriveFolder(const std::string& directory) {
  std::vector<std::string> names;
  try {
    for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
      const std::string name = entry.path().filename().string();
      if (KindOf(name) != nullptr && entry.is_regular_file()) names.push_back(name);
    }
  } catch (const fs::filesystem_error& e) {
    throw std::runtime_error("drive folder " + directory + " cannot be listed: " + e.code().message());
  }
  // std::string compares as unsigned bytes, which is the order drive numbers follow.
  std::sort(names.begin(), names.end());

  std::vector<DriveImage> drives;
  drives.reserve(names.size());
  for (const std::string& name : names) {
    const fs::path path = fs::path(directory) / name;
    try {
      drives.push_back(KindOf(name)->parse(ReadWholeFile(path)));
    } catch (const std::exception& e) {
      // With '/' between folder and name on every system, as the caller wrote the folder.
      throw std::runtime_error(path.generic_string() + ": " + e.what());
    }
  }
  return drives;
}

}  // namespace ovix::platform
