// File handles on device paths: opening through the drive set in use, routing device controls to
// the set a handle was opened on, and closing.
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "DeviceControl.h"
#include "DevicePath.h"
#include "DeviceRequestLog.h"
#include "DeviceSelection.h"
#include "OvixPlatform.h"
#include "SmartRecordCodec.h"
#include "WinApi.h"

namespace {

using ovix::platform::OpenDevice;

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

// Opens what the path names; the error code on failure.
DWORD OpenPath(const std::string& path, OpenDevice& device) {
  using ovix::platform::DevicePath;
  const std::optional<DevicePath> parsed = ovix::platform::ParseDevicePath(path);
  if (!parsed) return ERROR_FILE_NOT_FOUND;
  // SMARTVSD is the 9x family's driver; the NT family has no such device.
  const bool smartVsd = parsed->kind == DevicePath::Kind::SmartVsd;
  if (smartVsd && ovix::platform::GetOsFamily() != ovix::platform::OsFamily::Win9x) return ERROR_FILE_NOT_FOUND;
  device.path = path;
  device.drives = ovix::platform::ActiveDriveSet();
  device.smartVsd = smartVsd;
  if (smartVsd) return ERROR_SUCCESS;
  const ovix::platform::DeviceOpenResult opened = device.drives->OpenNumber(parsed->drive);
  device.device = opened.device;
  return ovix::platform::ErrorCodeOf(opened.error);
}

}  // namespace

HANDLE CreateFileA(LPCSTR lpFileName, DWORD, DWORD, LPVOID, DWORD, DWORD, HANDLE) {
  if (lpFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const std::string path = lpFileName;
  if (!path.starts_with(ovix::platform::kDevicePathPrefix)) {
    // Only device paths exist in this system; ordinary files go through the framework's streams.
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  ovix::platform::CountOpenAttempt();
  auto device = std::make_shared<OpenDevice>();
  if (const DWORD error = OpenPath(path, *device); error != ERROR_SUCCESS) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  HandleTable& table = Handles();
  std::lock_guard lock(table.mutex);
  table.lastHandle += kHandleStep;
  table.open.emplace(table.lastHandle, std::move(device));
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
  if (!device->smartVsd) device->drives->Close(device->device);
  return TRUE;
}

BOOL DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuffer, DWORD nInBufferSize, LPVOID lpOutBuffer,
                     DWORD nOutBufferSize, LPDWORD lpBytesReturned, LPVOID) {
  const std::shared_ptr<OpenDevice> device = FindDevice(hDevice);
  // The record is read once: for the log and for the command the backend gets.
  const std::optional<SENDCMDINPARAMS> record = ovix::platform::ReadRequestRecord(lpInBuffer, nInBufferSize);
  ovix::platform::DeviceRequest request = ovix::platform::DescribeRequest(
      device ? device->path : std::string(), dwIoControlCode, record, nInBufferSize, nOutBufferSize);
  DWORD returned = 0;
  DWORD error = ERROR_SUCCESS;
  if (!device) {
    error = ERROR_INVALID_HANDLE;
  } else if ((lpInBuffer == nullptr && nInBufferSize != 0) || (lpOutBuffer == nullptr && nOutBufferSize != 0)) {
    error = ERROR_INVALID_PARAMETER;
  } else {
    error = ovix::platform::ServeDeviceControl(*device, dwIoControlCode, record, static_cast<BYTE*>(lpOutBuffer),
                                               nOutBufferSize, returned);
  }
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
