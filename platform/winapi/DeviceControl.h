// One SMART device control on an open device: the request record is decoded once into a typed
// ATA command, sent to the drive set (through SMARTVSD, to the drive the record names), and the
// backend's reply is written back into the caller's result record.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "DeviceBackend.h"
#include "DriveSet.h"
#include "SmartIoctl.h"
#include "WinApi.h"

namespace ovix::platform {

struct OpenDevice {
  std::string path;  // as the handle was opened
  // Held so that the drive set a handle was opened on lives as long as the handle, even when a
  // host switches drive sets in between.
  std::shared_ptr<drives::DriveSet> drives;
  bool smartVsd = false;    // each request opens the drive its record names, for that request only
  std::uint64_t device = 0;  // the drive set's device, for a physical drive
};

// Returns ERROR_SUCCESS or the error the call fails with; `returned` is what the call reports.
DWORD ServeDeviceControl(const OpenDevice& device, DWORD controlCode, const std::optional<SENDCMDINPARAMS>& record,
                         BYTE* out, DWORD outLength, DWORD& returned);

}  // namespace ovix::platform
