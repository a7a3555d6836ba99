// The one narrow seam between the OS-call layer and whatever answers a device path: real disks
// through SG_IO, or simulated drives.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "WinApi.h"

namespace ovix::platform {

struct DeviceOpenResult {
  DWORD Error = ERROR_SUCCESS;  // ERROR_SUCCESS when Device is valid
  std::uint64_t Device = 0;
};

class DeviceBackend {
 public:
  virtual ~DeviceBackend() = default;
  // Opens what a device path ("\\.\PhysicalDriveN", "\\.\SMARTVSD") names.
  virtual DeviceOpenResult Open(const std::string& path) = 0;
  // Serves one device control: `in` and `out` are the caller's raw records. Returns ERROR_SUCCESS
  // or the error code the call fails with; `bytesReturned` is what the call reports.
  virtual DWORD Control(std::uint64_t device, DWORD controlCode, const BYTE* in, DWORD inLength,
                        BYTE* out, DWORD outLength, DWORD& bytesReturned) = 0;
  virtual void Close(std::uint64_t device) = 0;
};

// The machine's ATA disks (Linux SG_IO).
std::unique_ptr<DeviceBackend> MakeSystemDriveBackend();

// The drives described by the *.json and *.skdump files of a folder, each in its initial state.
// Throws std::runtime_error naming the file and the problem.
std::unique_ptr<DeviceBackend> MakeSimulatedDriveBackend(const std::string& directory);

// The backend that device paths opened from now on reach (the machine's drives until a host
// chooses otherwise). Handles already open keep the backend they were opened on.
std::shared_ptr<DeviceBackend> ActiveDeviceBackend();
// Makes `backend` the one new opens reach; tests use it to put a fault-injecting backend in place.
void InstallDeviceBackend(std::shared_ptr<DeviceBackend> backend);

}  // namespace ovix::platform
