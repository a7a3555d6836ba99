// Which drive set the device paths reach; the platform contract's UseSystemDrives and
// UseSimulatedDrives switch it, tests put a fault-injecting backend in place.
#pragma once

#include <memory>

#include "DeviceBackend.h"
#include "DriveSet.h"

namespace ovix::platform {

// The drive set that device paths opened from now on reach (the machine's drives until a host
// chooses otherwise). Handles already open keep the set they were opened on.
std::shared_ptr<drives::DriveSet> ActiveDriveSet();
// Makes `set` the one new opens reach.
void InstallDriveSet(std::shared_ptr<drives::DriveSet> set);
// The same for a bare backend (tests).
void InstallDeviceBackend(std::shared_ptr<DeviceBackend> backend);

}  // namespace ovix::platform
