// The machine's drives on Windows: each typed command goes to the disk as the SMART control the
// disk driver takes (SMART_RCV_DRIVE_DATA or SMART_SEND_DRIVE_COMMAND on \\.\PhysicalDriveN, or
// through SMARTVSD on the 9x family), through kernel32's DeviceIoControl; a command those cannot
// carry that answers in registers alone (CHECK POWER MODE) goes as ATA pass-through (NT family
// only). NVMe disks (NT family) are the NVMe controllers, in disk-number order; their admin
// commands go out as storage property queries. The kernel calls are a parameter so that tests can
// see what reaches them.
#pragma once

#include <memory>

#include "DeviceBackend.h"
#include "windows/KernelDeviceCalls.h"

namespace ovix::platform::windows {

std::unique_ptr<DeviceBackend> MakeWindowsDriveBackend(KernelDeviceCalls calls);

}  // namespace ovix::platform::windows
