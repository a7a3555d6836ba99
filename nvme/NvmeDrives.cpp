// Finds the NVMe controllers of the platform's drive set and reads one: Identify Controller for the
// identification and temperature thresholds, then the health log; two admin commands per read.
#include <algorithm>
#include <charconv>

#include "DriveSet.h"
#include "OvixNvme.h"

namespace ovix::nvme {
namespace {

constexpr std::string_view kNamePrefix = "nvme";

// The order matters: DecodeRead takes Identify from Pages[0] and the health log from Pages[1], and
// names a failed page by its place in kStepNames.
constexpr platform::NvmePage kHealthReadPages[] = {platform::NvmePage::IdentifyController,
                                                   platform::NvmePage::HealthLog};
constexpr const char* kStepNames[] = {"identify", "health log"};

// Gives the page as the fixed-size array a decoder takes, or nothing unless the read succeeded
// with exactly N bytes. The length check also keeps the copy inside the array.
template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> PageBytes(const platform::NvmePageRead& read) {
  if (read.Error != ERROR_SUCCESS || read.Data.size() != N) return std::nullopt;
  std::array<std::uint8_t, N> bytes{};
  std::copy(read.Data.begin(), read.Data.end(), bytes.begin());
  return bytes;
}

NvmeDriveRead DecodeRead(const platform::NvmeRead& read) {
  NvmeDriveRead result;
  // The open error comes first: with no open controller there are no page results to judge.
  if (read.OpenError != ERROR_SUCCESS) {
    result.Error = read.OpenError;
    result.FailedStep = "open";
    return result;
  }
  // The first failed page ends the decoding, so a failed health log leaves Identity unfilled too,
  // even where Identify was answered.
  for (std::size_t i = 0; i < read.Pages.size(); ++i) {
    if (read.Pages[i].Error != ERROR_SUCCESS) {
      result.Error = read.Pages[i].Error;
      result.Status = read.Pages[i].Status;
      result.FailedStep = kStepNames[i];
      return result;
    }
  }
  // Each page is decoded on its own, so one of another length leaves just its own field unset.
  if (const auto identify = PageBytes<4096>(read.Pages[0])) result.Identity = DecodeIdentifyController(*identify);
  if (const auto log = PageBytes<512>(read.Pages[1])) result.Health = DecodeHealthLog(*log);
  return result;
}

}  // namespace

std::string NvmeDriveName(std::size_t index) { return std::string(kNamePrefix) + std::to_string(index); }

// The reverse of NvmeDriveName: "nvme3" gives 3, while "nvme", "nvme03", "nvme+3" and "NVME3" give
// nothing.
std::optional<std::size_t> ParseNvmeDriveName(std::string_view name) {
  if (!name.starts_with(kNamePrefix)) return std::nullopt;
  const std::string_view digits = name.substr(kNamePrefix.size());
  // Plain decimal digits only: no sign, no blanks, no leading zeros that would name the same drive twice.
  if (digits.empty() || digits.size() > 6 || (digits.size() > 1 && digits.front() == '0')) return std::nullopt;
  std::size_t index = 0;
  // At most six digits reach this point, so the value stays below 1000000 and cannot overflow. The
  // test of `end` below turns away trailing characters, as in "1a".
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return index;
}

// Here a drive's index is its place in the platform's list, and ReadNvmeDrive(index) takes that
// same number.
std::vector<NvmeDrive> DiscoverNvmeDrives() {
  std::vector<NvmeDrive> drives;
  const std::vector<platform::NvmeControllerEntry> controllers = platform::NvmeControllers();
  for (std::size_t i = 0; i < controllers.size(); ++i) {
    const platform::NvmeControllerEntry& c = controllers[i];
    drives.push_back({i, NvmeDriveName(i), c.OsName, c.Model, c.Serial, c.Firmware});
  }
  return drives;
}

// Here the index is the one the set gave the entry, not its place in this loop, so it must be
// handed back to the same set.
std::vector<NvmeDrive> DiscoverNvmeDrives(drives::DriveSet& set) {
  std::vector<NvmeDrive> drives;
  for (const drives::NvmeEntry& entry : set.ListNvme()) {
    const platform::NvmeControllerInfo& c = entry.Info;
    drives.push_back({entry.Index, NvmeDriveName(entry.Index), c.osName, c.model, c.serial, c.firmware});
  }
  return drives;
}

NvmeDriveRead ReadNvmeDrive(std::size_t index) { return DecodeRead(platform::ReadNvmePages(index, kHealthReadPages)); }

// Same pages and same decoding as the read without a set; only the way to the controller differs.
NvmeDriveRead ReadNvmeDrive(drives::DriveSet& set, std::size_t index) {
  return DecodeRead(platform::ReadNvmePages(set, index, kHealthReadPages));
}

}  // namespace ovix::nvme
