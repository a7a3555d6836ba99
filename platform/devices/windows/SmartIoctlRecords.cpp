// SMART request and result records in the system's own layout. One of the two files of the
// system-drive backend that include <windows.h> (see KernelDeviceCalls.h for why they stay apart).
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#include <winioctl.h>

#include <cstring>

#include "windows/SmartIoctlRecords.h"

namespace ovix::platform::windows {

namespace {

// The answer each command the channel sends has: a sector, the drive's registers, or nothing.
struct ControlShape {
  AtaRequest request;
  DWORD controlCode;
  DWORD dataLength;
};

constexpr DWORD kSectorLength = kAtaSectorSize;
constexpr ControlShape kControlShapes[] = {
    {AtaRequest::Identify, SMART_RCV_DRIVE_DATA, kSectorLength},
    {AtaRequest::SmartReadData, SMART_RCV_DRIVE_DATA, kSectorLength},
    {AtaRequest::SmartReadThresholds, SMART_RCV_DRIVE_DATA, kSectorLength},
    {AtaRequest::SmartReadLog, SMART_RCV_DRIVE_DATA, kSectorLength},
    {AtaRequest::SmartStatus, SMART_SEND_DRIVE_COMMAND, sizeof(IDEREGS)},
    {AtaRequest::SmartEnable, SMART_SEND_DRIVE_COMMAND, 0},
    {AtaRequest::SmartExecuteOffline, SMART_SEND_DRIVE_COMMAND, 0},
};

constexpr DWORD kRequestLength = offsetof(SENDCMDINPARAMS, bBuffer);
constexpr DWORD kResultHeaderLength = offsetof(SENDCMDOUTPARAMS, bBuffer);

}  // namespace

std::optional<SmartControl> EncodeSmartControl(const AtaCommand& command, std::uint8_t driveNumber) {
  for (const ControlShape& shape : kControlShapes) {
    if (shape.request != command.request) continue;
    SENDCMDINPARAMS record;
    std::memset(&record, 0, sizeof record);
    // Only a data-in command tells the driver the size of what it reads.
    record.cBufferSize = shape.controlCode == SMART_RCV_DRIVE_DATA ? shape.dataLength : 0;
    const AtaTaskFile& r = command.registers;
    record.irDriveRegs = {r.features, r.count, r.lbaLow, r.lbaMid, r.lbaHigh, r.device, r.command, 0};
    record.bDriveNumber = driveNumber;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
    return SmartControl{shape.controlCode, std::vector<std::uint8_t>(bytes, bytes + kRequestLength),
                        kResultHeaderLength + shape.dataLength};
  }
  return std::nullopt;
}

SmartResult ReadSmartResult(const AtaCommand& command, const std::vector<std::uint8_t>& out) {
  SmartResult result;
  if (out.size() < kResultHeaderLength) return result;
  SENDCMDOUTPARAMS header;
  std::memcpy(&header, out.data(), kResultHeaderLength);
  if (header.DriverStatus.bDriverError == SMART_IDE_ERROR) {
    result.driveRefused = true;
    result.registers.error = header.DriverStatus.bIDEError;
    return result;
  }
  const std::uint8_t* data = out.data() + kResultHeaderLength;
  const std::size_t dataLength = out.size() - kResultHeaderLength;
  if (command.request == AtaRequest::SmartStatus && dataLength >= sizeof(IDEREGS)) {
    IDEREGS answer;
    std::memcpy(&answer, data, sizeof answer);
    result.registers = {answer.bFeaturesReg, answer.bSectorCountReg, answer.bSectorNumberReg, answer.bCylLowReg,
                        answer.bCylHighReg,  answer.bDriveHeadReg,    answer.bCommandReg};
  } else if (dataLength >= kAtaSectorSize) {
    result.sector.emplace();
    std::memcpy(result.sector->data(), data, kAtaSectorSize);
  }
  return result;
}

namespace {

struct ErrorKind {
  DWORD code;
  DeviceError error;
};

constexpr ErrorKind kErrorKinds[] = {
    {ERROR_FILE_NOT_FOUND, DeviceError::NotFound},      {ERROR_PATH_NOT_FOUND, DeviceError::NotFound},
    {ERROR_ACCESS_DENIED, DeviceError::AccessDenied},   {ERROR_NOT_READY, DeviceError::NotReady},
    {ERROR_INVALID_FUNCTION, DeviceError::InvalidFunction}, {ERROR_NOT_SUPPORTED, DeviceError::NotSupported},
    {ERROR_INVALID_PARAMETER, DeviceError::InvalidParameter}, {ERROR_IO_DEVICE, DeviceError::IoDevice},
    {ERROR_CRC, DeviceError::IoDevice},                 {ERROR_NOT_ENOUGH_MEMORY, DeviceError::NotEnoughMemory},
    {ERROR_OUTOFMEMORY, DeviceError::NotEnoughMemory},
};

}  // namespace

DeviceError DeviceErrorOf(std::uint32_t systemError) {
  for (const ErrorKind& kind : kErrorKinds) {
    if (kind.code == systemError) return kind.error;
  }
  return DeviceError::GeneralFailure;
}

SystemSmartLayout SystemLayout() {
  return {sizeof(SENDCMDINPARAMS),  offsetof(SENDCMDINPARAMS, bBuffer), sizeof(SENDCMDOUTPARAMS),
          kResultHeaderLength,      sizeof(IDEREGS),                    sizeof(DRIVERSTATUS),
          SMART_GET_VERSION,        SMART_SEND_DRIVE_COMMAND,           SMART_RCV_DRIVE_DATA};
}

}  // namespace ovix::platform::windows
