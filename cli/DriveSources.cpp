// Opens the drive set the command line names.
#include "DriveSources.h"

#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <vector>

#include "ExecutablePath.h"
#include "ExitCodes.h"
#include "OvixSmartHost.h"
#include "UsbBridgePolicy.h"

namespace ovix::cli {

namespace fs = std::filesystem;

namespace {

// The order is the priority: FindSampleDrives takes the first candidate that is a directory, so
// folders near the executable win over the compiled-in one.
std::vector<fs::path> SampleCandidates() {
  std::vector<fs::path> candidates;
  const fs::path executable = ExecutablePath();
  // An empty path would turn the candidates into relative ones, looked up in the working
  // directory.
  if (!executable.empty()) {
    const fs::path dir = executable.parent_path();
    candidates.push_back(dir / "samples" / "drives");
    candidates.push_back(dir.parent_path() / "samples" / "drives");
    candidates.push_back(dir.parent_path() / "share" / "ovixsmart" / "drives");
    // For /src/build/cli/tool this gives /src/samples/drives, two levels above the executable's
    // folder.
    candidates.push_back(dir.parent_path().parent_path() / "samples" / "drives");
  }
#ifdef OVIX_SAMPLE_DRIVES_DIR
  candidates.emplace_back(OVIX_SAMPLE_DRIVES_DIR);
#endif
  return candidates;
}

constexpr int kNumberedDrives = 256;
constexpr std::string_view kDriveFileExtensions[] = {".json", ".skdump"};

}  // namespace

std::string FindSampleDrives() {
  std::string tried;
  for (const fs::path& candidate : SampleCandidates()) {
    // With an error code, a missing or unreadable candidate counts as no directory instead of
    // throwing, so the search goes on.
    std::error_code error;
    if (fs::is_directory(candidate, error)) return candidate.lexically_normal().string();
    tried += (tried.empty() ? "" : ", ") + candidate.lexically_normal().string();
  }
  throw CliError(kExitNoDrive, "cannot find the sample drives (looked in " + tried + ")");
}

std::string DriveFolderOf(const Options& options) {
  // OpenDriveSet and DriveFilesLeftOut take the empty text as the machine's drives.
  if (options.Source == DriveSource::System) return "";
  return options.Source == DriveSource::Sample ? FindSampleDrives() : options.DrivesFolder;
}

std::shared_ptr<drives::DriveSet> OpenDriveSet(const std::string& folder) {
  std::shared_ptr<drives::DriveSet> set;
  try {
    set = folder.empty() ? drives::DriveSet::System() : drives::DriveSet::Simulated(folder);
  } catch (const std::runtime_error& error) {
    // Filesystem errors derive from runtime_error too, so they also end as a CliError with the
    // no-drive exit code.
    throw CliError(kExitNoDrive, error.what());
  }
  if (folder.empty()) ApplyBridgeOptions(set->Backend());
  // The component, which the tool uses for the last-values files, reads the same drives.
  OvixUseDriveSet(set);
  return set;
}

int DriveFilesLeftOut(const std::string& folder) {
  if (folder.empty()) return 0;
  int files = 0;
  std::error_code error;
  // A folder that cannot be opened yields the end iterator, so the count stays 0.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    // A name ends with at most one of the extensions, so no entry counts twice.
    for (const std::string_view extension : kDriveFileExtensions) files += name.ends_with(extension) ? 1 : 0;
  }
  // 300 files give 44, 256 or fewer give 0.
  return files > kNumberedDrives ? files - kNumberedDrives : 0;
}

}  // namespace ovix::cli
