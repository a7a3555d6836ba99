// The real Windows device calls the system-drive backend makes, behind plain standard types.
// Only the files that include <windows.h> (KernelDeviceCalls.cpp, SmartIoctlRecords.cpp) see the
// system's declarations; the rest of the program sees the component's own OS-call layer, which
// declares the same names (HANDLE, DWORD, CreateFileA, DeviceIoControl, SENDCMDINPARAMS…) its own
// way. The two never meet in one file, and at link time ours are C++ functions while kernel32's
// are C imports, so they never meet there either.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace ovix::platform::windows {

// How a device is opened: for the SMART controls and ATA pass-through (read and write access, which
// both demand of the handle and which takes Administrator rights), as the 9x family's SMARTVSD
// driver (loaded by creating its device), or for property queries alone (no access rights: any
// user may ask what a disk is).
enum class DeviceAccess : std::uint8_t { SmartControls, SmartvsdDriver, QueryOnly };

struct KernelDeviceCalls {
  // Opens a device path. Returns 0 and sets `device`, or the error.
  std::function<std::uint32_t(const std::string& path, DeviceAccess access, std::uintptr_t& device)> Open;
  // One DeviceIoControl; returns 0, or the error the call failed with.
  std::function<std::uint32_t(std::uintptr_t device, std::uint32_t controlCode, const void* in,
                              std::uint32_t inLength, void* out, std::uint32_t outLength,
                              std::uint32_t& bytesReturned)>
      Control;
  std::function<void(std::uintptr_t device)> Close;
  // True on the 9x family (bit 31 of GetVersion), whose disks are reached through SMARTVSD.
  std::function<bool()> LegacyFamily;
};

// kernel32's CreateFileA, DeviceIoControl, CloseHandle and GetVersion.
KernelDeviceCalls RealKernelDeviceCalls();

}  // namespace ovix::platform::windows
