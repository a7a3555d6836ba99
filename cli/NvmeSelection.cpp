// Picks the NVMe drive a command is about, and refuses NVMe drives for the ATA-only commands.
#include "NvmeCommands.h"

namespace ovix::cli {

// Turns the -d choice into one NVMe drive, or into nothing so that the caller goes on with ATA. An
// explicit nvmeN is checked against the drives found, and the fallback to the first NVMe drive
// applies only when no ATA drive was asked for or counted.
std::optional<nvme::NvmeDrive> ChosenNvmeDrive(CommandContext& context) {
  const std::vector<nvme::NvmeDrive>& drives = context.drives.NvmeDrives();
  if (const std::optional<std::size_t> index = context.drives.RequestedNvme()) {
    if (*index < drives.size()) return drives[*index];
    const std::string asked = nvme::NvmeDriveName(*index);
    // The empty list goes first because drives.back() below needs a drive.
    if (drives.empty()) throw CliError(kExitNoDrive, asked + " out of range: no NVMe drive found");
    throw CliError(kExitNoDrive, asked + " out of range: " + std::to_string(drives.size()) +
                                     (drives.size() == 1 ? " NVMe drive" : " NVMe drives") + " found (nvme0.." +
                                     drives.back().Name + ")");
  }
  if (!context.drives.RequestedAta() && context.drives.DriveCount() == 0 && !drives.empty()) return drives.front();
  return std::nullopt;
}

void RefuseNvmeDrive(const CommandContext& context, std::string_view command) {
  // Tests only an explicit nvmeN; the nvme0 fallback of ChosenNvmeDrive is not refused here.
  if (!context.drives.RequestedNvme()) return;
  throw CliError(kExitUsage, std::string(command) + " is for ATA drives; " +
                                 nvme::NvmeDriveName(*context.drives.RequestedNvme()) +
                                 " is an NVMe drive (show, show --json, metrics, track, watch and selftest read it)");
}

}  // namespace ovix::cli
