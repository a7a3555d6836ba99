// Reads the drive folder every round and reloads the simulated drives when a
// file changed.
#include "DriveSetSource.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "DriveSources.h"
#include "ExitCodes.h"
#include "FileOutput.h"

namespace ovix::cli {

namespace fs = std::filesystem;

namespace {

// The drive files of the folder, names and bytes in drive order, as one text to
// compare.
std::string FolderContents(const std::string &folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const fs::directory_entry &entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".json") || name.ends_with(".skdump")) names.push_back(name);
  }
  if (error) throw std::runtime_error("drive folder " + folder + " cannot be listed: " + error.message());
  std::sort(names.begin(), names.end());
  std::string contents;
  for (const std::string &name : names) {
    std::string bytes;
    try {
      bytes = ReadWholeFile((fs::path(folder) / name).string());
    } catch (const CliError &) {
      bytes = "\x01unreadable";  // the platform names the fault when it loads
                                 // the folder
    }
    contents += std::to_string(name.size()) + ":" + name + std::to_string(bytes.size()) + ":" + bytes;
  }
  return contents;
}

}  // namespace

DriveSetSource::DriveSetSource(const Options &options) {
  folder_ = DriveFolderOf(options);
  if (folder_.empty()) {
    set_ = OpenDriveSet(folder_);
    return;
  }
  // Without a first drive set there is nothing to watch: fail at start.
  if (const std::optional<std::string> problem = Refresh()) throw CliError(kExitNoDrive, *problem);
}

void DriveSetSource::SetObserver(drives::CommandObserver ata, drives::NvmeCommandObserver nvme) {
  ataObserver_ = std::move(ata);
  nvmeObserver_ = std::move(nvme);
  set_->SetObserver(ataObserver_);
  set_->SetNvmeObserver(nvmeObserver_);
}

std::optional<std::string> DriveSetSource::Refresh() {
  if (folder_.empty()) return std::nullopt;
  try {
    std::string contents = FolderContents(folder_);
    if (loaded_ && contents == loadedContents_) return std::nullopt;
    set_ = OpenDriveSet(folder_);
    set_->SetObserver(ataObserver_);
    set_->SetNvmeObserver(nvmeObserver_);
    loadedContents_ = std::move(contents);
    loaded_ = true;
  } catch (const std::runtime_error &error) {
    return error.what();
  }
  return std::nullopt;
}

}  // namespace ovix::cli
