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

constexpr DWORD kSectorLength = kAtaSectorSize;
// The SMART controls carry IDENTIFY DEVICE and the SMART command only, reading at most one sector.
constexpr std::uint8_t kIdentifyDeviceCommand = 0xEC;
constexpr std::uint8_t kSmartCommand = 0xB0;

// Taken by offset, not sizeof, since both records end in a one-byte bBuffer that only marks where
// data begins: the request is 32 bytes and not 33, the result header 16 and not 17.
constexpr DWORD kRequestLength = offsetof(SENDCMDINPARAMS, bBuffer);
constexpr DWORD kResultHeaderLength = offsetof(SENDCMDOUTPARAMS, bBuffer);

}  // namespace

std::optional<SmartControl> EncodeSmartControl(const AtaCommand& command, std::uint8_t driveNumber) {
  const AtaTaskFile& r = command.registers;
  if (r.command != kIdentifyDeviceCommand && r.command != kSmartCommand) return std::nullopt;
  if (command.extended || MovesDataOut(command.protocol) || UsesDma(command.protocol)) return std::nullopt;
  const bool dataIn = MovesDataIn(command.protocol);
  // A data-in command must read exactly one sector, because the answer buffer below has room for
  // just one.
  if (dataIn && command.sectors != 1) return std::nullopt;
  const DWORD controlCode = dataIn ? SMART_RCV_DRIVE_DATA : SMART_SEND_DRIVE_COMMAND;
  // With the 16-byte header added, outLength is 528 for a sector read, 24 for a command answering
  // in registers and 16 for one that reports status alone.
  const DWORD dataLength = dataIn ? kSectorLength : (command.wantsRegisters ? sizeof(IDEREGS) : 0);
  SENDCMDINPARAMS record;
  // Clears the reserved fields too, which are copied into the request with the rest.
  std::memset(&record, 0, sizeof record);
  // Only a data-in command tells the driver the size of what it reads.
  record.cBufferSize = dataIn ? dataLength : 0;
  record.irDriveRegs = {r.features, r.count, r.lbaLow, r.lbaMid, r.lbaHigh, r.device, r.command, 0};
  record.bDriveNumber = driveNumber;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
  return SmartControl{controlCode, std::vector<std::uint8_t>(bytes, bytes + kRequestLength),
                      kResultHeaderLength + dataLength};
}

// The buffer must start zeroed, as Execute passes it here even after a failed call. A buffer
// shorter than the header gives an empty result: not refused, no sector.
SmartResult ReadSmartResult(const AtaCommand& command, const std::vector<std::uint8_t>& out) {
  SmartResult result;
  if (out.size() < kResultHeaderLength) return result;
  SENDCMDOUTPARAMS header;
  // Copies the header alone, so header.bBuffer stays unset and the data has to be read from `out`.
  std::memcpy(&header, out.data(), kResultHeaderLength);
  // Other driver error values do not count as a refusal; for those the caller relies on the error
  // of the call itself.
  if (header.DriverStatus.bDriverError == SMART_IDE_ERROR) {
    result.driveRefused = true;
    result.registers.error = header.DriverStatus.bIDEError;
    return result;
  }
  const std::uint8_t* data = out.data() + kResultHeaderLength;
  const std::size_t dataLength = out.size() - kResultHeaderLength;
  if (command.wantsRegisters && dataLength >= sizeof(IDEREGS)) {
    IDEREGS answer;
    std::memcpy(&answer, data, sizeof answer);
    // The answer reuses the request's layout: the features position holds the error register and
    // the command position the status.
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

// Codes outside the table become GeneralFailure, and so would 0, so callers test for success
// first.
DeviceError DeviceErrorOf(std::uint32_t systemError) {
  for (const ErrorKind& kind : kErrorKinds) {
    if (kind.code == systemError) return kind.error;
  }
  return DeviceError::GeneralFailure;
}

SystemSmartLayout SystemLayout() {
  // Values are matched to SystemSmartLayout by position, so their order must follow its fields.
  return {sizeof(SENDCMDINPARAMS),  offsetof(SENDCMDINPARAMS, bBuffer), sizeof(SENDCMDOUTPARAMS),
          kResultHeaderLength,      sizeof(IDEREGS),                    sizeof(DRIVERSTATUS),
          SMART_GET_VERSION,        SMART_SEND_DRIVE_COMMAND,           SMART_RCV_DRIVE_DATA};
}

}  // namespace ovix::platform::windows
