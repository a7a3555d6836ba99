// The machine's drives: the SG_IO backend on the real sysfs, /dev and ioctl.
#include <sys/ioctl.h>

#include <cerrno>

#include "SgDriveBackend.h"

namespace ovix::platform {

std::unique_ptr<DeviceBackend> MakeSystemDriveBackend() {
  SgDriveSettings settings;
  settings.sgIo = [](int fd, sg_io_hdr_t& request) { return ::ioctl(fd, SG_IO, &request) == 0 ? 0 : errno; };
  return MakeSgDriveBackend(std::move(settings));
}

}  // namespace ovix::platform
