// Placeholder for the machine's drives until the SG_IO backend lands: no path opens.
#include "DeviceBackend.h"

namespace ovix::platform {
namespace {

class NoSystemDrives final : public DeviceBackend {
 public:
  DeviceOpenResult Open(const std::string&) override { return {ERROR_FILE_NOT_FOUND, 0}; }
  DWORD Control(std::uint64_t, DWORD, const BYTE*, DWORD, BYTE*, DWORD, DWORD& returned) override {
    returned = 0;
    return ERROR_INVALID_HANDLE;
  }
  void Close(std::uint64_t) override {}
};

}  // namespace

std::unique_ptr<DeviceBackend> MakeSystemDriveBackend() { return std::make_unique<NoSystemDrives>(); }

}  // namespace ovix::platform
