// The machine's ATA disks and NVMe controllers: each ATA command goes to the disk as SG_IO ATA
// PASS-THROUGH (16) (or (12), 28-bit commands only), or to a disk behind a USB bridge as its
// bridge type says, each NVMe admin command to /dev/nvmeN through the admin ioctl. The sysfs and /dev roots and the ioctl itself are parameters so that tests can
// stand in for the machine.
#pragma once

#include <scsi/sg.h>

#include <functional>
#include <memory>
#include <string>

#include "DeviceBackend.h"
#include "NvmeIoctl.h"
#include "SgAtaCommand.h"

namespace ovix::platform {

struct SgDriveSettings {
  std::string sysfsRoot = "/sys";
  std::string devRoot = "/dev";
  // Issues one SG_IO on an open disk; returns 0, or the errno of the failed call.
  std::function<int(int fd, sg_io_hdr_t& request)> sgIo;
  // Issues one NVMe admin command on an open controller; returns 0, the controller's status (a
  // positive number) when it failed the command, or minus the errno of the failed call.
  std::function<int(int fd, LinuxNvmeAdminCommand& command)> nvmeAdmin;
  // The command block the disks take; with (12) the backend carries 28-bit commands only.
  PassThroughSize passThrough = PassThroughSize::Sixteen;
};

std::unique_ptr<DeviceBackend> MakeSgDriveBackend(SgDriveSettings settings);

// How long one request may take: long enough for a sleeping disk to spin up.
constexpr unsigned kSgRequestTimeoutMs = 60'000;

}  // namespace ovix::platform
