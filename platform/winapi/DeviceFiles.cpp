// File handles on device paths: opening through the active backend, routing device controls to
// the backend a handle was opened on, and closing.
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "DeviceBackend.h"
#include "DeviceRequestLog.h"
#include "OvixPlatform.h"
#include "SmartIoctl.h"
#include "WinApi.h"

namespace {

using ovix::platform::DeviceBackend;

constexpr std::string_view kDevicePathPrefix = "\\\\.\\";

struct OpenDevice {
  std::string path;
  // Held so that the drive set a handle was opened on lives as long as the handle, even when a
  // host switches drive sets in between.
  std::shared_ptr<DeviceBackend> backend;
  std::uint64_t device = 0;
};

struct HandleTable {
  std::mutex mutex;
  std::unordered_map<std::uintptr_t, std::shared_ptr<OpenDevice>> open;
  // Handle values are never reused, so a stale handle cannot reach another open device.
  std::uintptr_t lastHandle = 0;
};

HandleTable& Handles() {
  static HandleTable table;
  return table;
}

constexpr std::uintptr_t kHandleStep = 4;  // small, non-null, never INVALID_HANDLE_VALUE

std::shared_ptr<OpenDevice> FindDevice(HANDLE handle) {
  HandleTable& table = Handles();
  std::lock_guard lock(table.mutex);
  const auto found = table.open.find(reinterpret_cast<std::uintptr_t>(handle));
  return found == table.open.end() ? nullptr : found->second;
}

ovix::platform::DeviceRequest DescribeRequest(const OpenDevice* device, DWORD controlCode, const void* in,
                                              DWORD inLength, DWORD outLength) {
  ovix::platform::DeviceRequest request;
  if (device != nullptr) request.Path = device->path;
  request.ControlCode = controlCode;
  request.InLength = inLength;
  request.OutLength = outLength;
  if (in != nullptr && inLength >= SENDCMDINPARAMS_REQUEST_LENGTH) {
    SENDCMDINPARAMS params;
    std::memcpy(&params, in, SENDCMDINPARAMS_REQUEST_LENGTH);
    const IDEREGS& registers = params.irDriveRegs;
    request.Features = registers.bFeaturesReg;
    request.SectorCount = registers.bSectorCountReg;
    request.SectorNumber = registers.bSectorNumberReg;
    request.CylLow = registers.bCylLowReg;
    request.CylHigh = registers.bCylHighReg;
    request.DriveHead = registers.bDriveHeadReg;
    request.Command = registers.bCommandReg;
    request.DriveNumber = params.bDriveNumber;
    request.BufferSize = params.cBufferSize;
  }
  return request;
}

DWORD ServeControl(const OpenDevice* device, DWORD controlCode, LPVOID in, DWORD inLength, LPVOID out, DWORD outLength,
                   DWORD& returned) {
  if (device == nullptr) return ERROR_INVALID_HANDLE;
  if ((in == nullptr && inLength != 0) || (out == nullptr && outLength != 0)) return ERROR_INVALID_PARAMETER;
  return device->backend->Control(device->device, controlCode, static_cast<const BYTE*>(in), inLength,
                                  static_cast<BYTE*>(out), outLength, returned);
}

}  // namespace

HANDLE CreateFileA(LPCSTR lpFileName, DWORD, DWORD, LPVOID, DWORD, DWORD, HANDLE) {
  if (lpFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const std::string path = lpFileName;
  if (!path.starts_with(kDevicePathPrefix)) {
    // Only device paths exist in this system; ordinary files go through the framework's streams.
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  ovix::platform::CountOpenAttempt();
  auto backend = ovix::platform::ActiveDeviceBackend();
  const ovix::platform::DeviceOpenResult opened = backend->Open(path);
  if (opened.Error != ERROR_SUCCESS) {
    SetLastError(opened.Error);
    return INVALID_HANDLE_VALUE;
  }
  HandleTable& table = Handles();
  std::lock_guard lock(table.mutex);
  table.lastHandle += kHandleStep;
  table.open.emplace(table.lastHandle,
                     std::make_shared<OpenDevice>(OpenDevice{path, std::move(backend), opened.Device}));
  return reinterpret_cast<HANDLE>(table.lastHandle);
}

BOOL CloseHandle(HANDLE hObject) {
  std::shared_ptr<OpenDevice> device;
  {
    HandleTable& table = Handles();
    std::lock_guard lock(table.mutex);
    const auto found = table.open.find(reinterpret_cast<std::uintptr_t>(hObject));
    if (found != table.open.end()) {
      device = std::move(found->second);
      table.open.erase(found);
    }
  }
  if (!device) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  device->backend->Close(device->device);
  return TRUE;
}

BOOL DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuffer, DWORD nInBufferSize, LPVOID lpOutBuffer,
                     DWORD nOutBufferSize, LPDWORD lpBytesReturned, LPVOID) {
  const std::shared_ptr<OpenDevice> device = FindDevice(hDevice);
  ovix::platform::DeviceRequest request =
      DescribeRequest(device.get(), dwIoControlCode, lpInBuffer, nInBufferSize, nOutBufferSize);
  DWORD returned = 0;
  const DWORD error =
      ServeControl(device.get(), dwIoControlCode, lpInBuffer, nInBufferSize, lpOutBuffer, nOutBufferSize, returned);
  if (lpBytesReturned != nullptr) *lpBytesReturned = returned;
  request.Succeeded = error == ERROR_SUCCESS;
  request.Error = error;
  ovix::platform::RecordDeviceRequest(std::move(request));
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

namespace ovix::platform {

int OpenDeviceCount() {
  HandleTable& table = Handles();
  std::lock_guard lock(table.mutex);
  return static_cast<int>(table.open.size());
}

}  // namespace ovix::platform
