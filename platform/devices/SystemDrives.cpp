// The machine's drives: the SG_IO and NVMe admin backend on the real sysfs, /dev and ioctls.
#include <sys/ioctl.h>

#include <cerrno>

#include "SgDriveBackend.h"

namespace ovix::platform {

std::unique_ptr<DeviceBackend> MakeSystemDriveBackend() {
  SgDriveSettings settings;
  settings.sgIo = [](int fd, sg_io_hdr_t& request) { return ::ioctl(fd, SG_IO, &request) == 0 ? 0 : errno; };
  settings.nvmeAdmin = [](int fd, LinuxNvmeAdminCommand& command) {
    const int result = ::ioctl(fd, kNvmeIoctlAdminCommand, &command);
    return result < 0 ? -errno : result;
  };
  return MakeSgDriveBackend(std::move(settings));
}

}  // namespace ovix::platform
