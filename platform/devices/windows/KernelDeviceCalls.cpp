// kernel32's device calls. One of the two files of the system-drive backend that include
// <windows.h> (see KernelDeviceCalls.h for why they stay apart).
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "windows/KernelDeviceCalls.h"

namespace ovix::platform::windows {

namespace {

// A handle travels as an integer between this file and the backend.
HANDLE AsHandle(std::uintptr_t device) { return reinterpret_cast<HANDLE>(device); }

HANDLE CreateDevice(const std::string& path, DeviceAccess access) {
  switch (access) {
    case DeviceAccess::SmartvsdDriver:
      return CreateFileA(path.c_str(), 0, 0, nullptr, CREATE_NEW, 0, nullptr);
    case DeviceAccess::QueryOnly:
      return CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    case DeviceAccess::SmartControls:
      break;
  }
  return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, 0, nullptr);
}

std::uint32_t OpenDevice(const std::string& path, DeviceAccess access, std::uintptr_t& device) {
  const HANDLE handle = CreateDevice(path, access);
  if (handle == INVALID_HANDLE_VALUE) return GetLastError();
  device = reinterpret_cast<std::uintptr_t>(handle);
  return ERROR_SUCCESS;
}

std::uint32_t ControlDevice(std::uintptr_t device, std::uint32_t controlCode, const void* in, std::uint32_t inLength,
                            void* out, std::uint32_t outLength, std::uint32_t& bytesReturned) {
  DWORD returned = 0;
  // The input record is only read; the call's signature just does not say so.
  const BOOL ok = DeviceIoControl(AsHandle(device), controlCode, const_cast<void*>(in), inLength, out, outLength,
                                  &returned, nullptr);
  bytesReturned = returned;
  return ok ? ERROR_SUCCESS : GetLastError();
}

}  // namespace

KernelDeviceCalls RealKernelDeviceCalls() {
  KernelDeviceCalls calls;
  calls.Open = OpenDevice;
  calls.Control = ControlDevice;
  calls.Close = [](std::uintptr_t device) { CloseHandle(AsHandle(device)); };
  calls.LegacyFamily = [] { return (GetVersion() & 0x80000000u) != 0; };
  return calls;
}

}  // namespace ovix::platform::windows
