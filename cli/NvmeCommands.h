// How the commands reach NVMe drives: which one a command is about, show, track and the self-test
// for one, and the plain refusal of the commands that are for ATA drives only.
#pragma once

#include <optional>
#include <string_view>

#include "Commands.h"
#include "NvmeSnapshot.h"

namespace ovix::cli {

// The NVMe drive the command is about: the one -d nvmeN names, or nvme0 when no -d was given and
// there is no ATA drive. Nothing when the command is about an ATA drive. Fails (status 2) when -d
// names an NVMe drive that is not there.
std::optional<nvme::NvmeDrive> ChosenNvmeDrive(CommandContext& context);

// Fails with status 1 when -d names an NVMe drive: `command` is one of the component's ATA formats
// or operations.
void RefuseNvmeDrive(const CommandContext& context, std::string_view command);

int RunShowNvme(CommandContext& context, const nvme::NvmeDrive& drive);
int RunTrackNvme(CommandContext& context, const nvme::NvmeDrive& drive);
// selftest and selftest-status on a controller with the device self-test.
int RunSelfTestNvme(CommandContext& context, const nvme::NvmeDrive& drive);
int RunSelfTestStatusNvme(CommandContext& context, const nvme::NvmeDrive& drive);

}  // namespace ovix::cli
