// The requests the component sends through the S.M.A.R.T. pass-through, as one table, and the
// one function that sends any of them. Internal to the component.
#pragma once

#include "SmartIoctl.h"
#include "WinApi.h"

// What one request puts into the register block and how much it asks back.
struct SmartRequest {
  DWORD ControlCode;
  BYTE Features;
  BYTE SectorCount;
  BYTE SectorNumber;
  BYTE CylLow;
  BYTE CylHigh;
  BYTE Command;
  DWORD BufferSize;  // cBufferSize of the request record
  DWORD OutLength;   // result header plus the data the request returns
};

constexpr DWORD kSectorBytes = 512;
constexpr DWORD kNoDataOutLength = SENDCMDOUTPARAMS_HEADER_LENGTH;
constexpr DWORD kStatusOutLength = SENDCMDOUTPARAMS_HEADER_LENGTH + sizeof(IDEREGS);
constexpr DWORD kSectorOutLength = SENDCMDOUTPARAMS_HEADER_LENGTH + kSectorBytes;
constexpr BYTE kSummaryErrorLog = 1;

// clang-format off
inline constexpr SmartRequest kEnableRequest          {SMART_SEND_DRIVE_COMMAND, SMART_ENABLE_OPERATIONS,         0, 0,                SMART_CYL_LOW, SMART_CYL_HI, ATA_SMART_COMMAND,   0,            kNoDataOutLength};
inline constexpr SmartRequest kStatusRequest          {SMART_SEND_DRIVE_COMMAND, SMART_RETURN_STATUS,             0, 0,                SMART_CYL_LOW, SMART_CYL_HI, ATA_SMART_COMMAND,   0,            kStatusOutLength};
inline constexpr SmartRequest kReadDataRequest        {SMART_RCV_DRIVE_DATA,     SMART_READ_DATA,                 0, 0,                SMART_CYL_LOW, SMART_CYL_HI, ATA_SMART_COMMAND,   kSectorBytes, kSectorOutLength};
inline constexpr SmartRequest kReadThresholdsRequest  {SMART_RCV_DRIVE_DATA,     SMART_READ_THRESHOLDS,           0, 0,                SMART_CYL_LOW, SMART_CYL_HI, ATA_SMART_COMMAND,   kSectorBytes, kSectorOutLength};
inline constexpr SmartRequest kReadLogRequest         {SMART_RCV_DRIVE_DATA,     SMART_READ_LOG,                  1, kSummaryErrorLog, SMART_CYL_LOW, SMART_CYL_HI, ATA_SMART_COMMAND,   kSectorBytes, kSectorOutLength};
// The sector number carries the self-test kind; it is filled in per call.
inline constexpr SmartRequest kSelfTestRequest        {SMART_SEND_DRIVE_COMMAND, SMART_EXECUTE_OFFLINE_IMMEDIATE, 1, 0,                SMART_CYL_LOW, SMART_CYL_HI, ATA_SMART_COMMAND,   0,            kNoDataOutLength};
inline constexpr SmartRequest kIdentifyRequest        {SMART_RCV_DRIVE_DATA,     0,                               1, 1,                0,             0,            ATA_IDENTIFY_DEVICE, kSectorBytes, kSectorOutLength};
// clang-format on

// Bit 31 of GetVersion: the consumer (9x) family, whose one SMART device reaches every drive.
bool IsWin9xFamily();
// The device path rule of OpenDrive with the family already known.
HANDLE OpenDriveOfFamily(int drive, bool win9x);

// Sends one request to `drive` on an open device. On success copies the first `resultLength`
// bytes of the returned data into `result`; on failure `result` is not touched.
bool SendSmartRequest(HANDLE device, int drive, const SmartRequest& request, void* result, DWORD resultLength);

// An open device, closed when the operation that opened it ends, however it ends.
class ScopedDevice {
 public:
  explicit ScopedDevice(HANDLE device) : device_(device) {}
  ~ScopedDevice() {
    if (IsOpen()) CloseHandle(device_);
  }
  ScopedDevice(const ScopedDevice&) = delete;
  ScopedDevice& operator=(const ScopedDevice&) = delete;
  bool IsOpen() const { return device_ != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return device_; }

 private:
  HANDLE device_;
};
