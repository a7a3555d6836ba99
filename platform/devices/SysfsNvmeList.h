// The machine's NVMe controllers, read from sysfs (/sys/class/nvme) without sending them a command.
#pragma once

#include <string>
#include <vector>

#include "DeviceBackend.h"

namespace ovix::platform {

// Controllers named nvme<N>, by N; model, serial and firmware from their sysfs attributes (blanks
// trimmed, empty when unreadable). `sysfsRoot` is normally "/sys".
std::vector<NvmeControllerInfo> ListNvmeControllersInSysfs(const std::string& sysfsRoot);

}  // namespace ovix::platform
