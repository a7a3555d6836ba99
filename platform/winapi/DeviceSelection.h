// Which backend the device paths reach; the platform contract's UseSystemDrives and
// UseSimulatedDrives switch it, tests put a fault-injecting one in place.
#pragma once

#include <memory>

#include "DeviceBackend.h"

namespace ovix::platform {

// The backend that device paths opened from now on reach (the machine's drives until a host
// chooses otherwise). Handles already open keep the backend they were opened on.
std::shared_ptr<DeviceBackend> ActiveDeviceBackend();
// Makes `backend` the one new opens reach.
void InstallDeviceBackend(std::shared_ptr<DeviceBackend> backend);

}  // namespace ovix::platform
