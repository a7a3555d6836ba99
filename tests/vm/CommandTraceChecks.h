// The VM test's counts of what the emulated ATA disks received (QEMU's ide_exec_cmd trace), and
// the power-mode answers through SG_IO.
#pragma once

#include "NvmeVmChecks.h"

namespace ovix::vmtest {

// Discovery sends no disk anything but CHECK POWER MODE; show of one drive sends at most 5
// commands, all to that drive; a metrics round sends CHECK POWER MODE first to every disk; and
// CHECK POWER MODE answers through SG_IO, before and after STANDBY IMMEDIATE.
void CheckCommandTrace(const std::string& dir, const CheckFn& check);

}  // namespace ovix::vmtest
