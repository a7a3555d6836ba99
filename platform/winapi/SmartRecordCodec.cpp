// Reads SMART pass-through request records into typed ATA commands and writes typed replies back.
#include "SmartRecordCodec.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace ovix::platform {
namespace {

constexpr BYTE kAnyFeatures = 0;  // IDENTIFY ignores the features register

// The answer's data: a sector, the drive's registers, or nothing.
enum class AnswerData { Nothing, Registers, Sector };

struct RequestShape {
  AtaRequest request;
  BYTE command;
  BYTE features;
  bool dataIn;
  AnswerData answer;
};

constexpr RequestShape kRequestShapes[] = {
    {AtaRequest::Identify, ATA_IDENTIFY_DEVICE, kAnyFeatures, true, AnswerData::Sector},
    {AtaRequest::SmartEnable, ATA_SMART_COMMAND, SMART_ENABLE_OPERATIONS, false, AnswerData::Nothing},
    {AtaRequest::SmartStatus, ATA_SMART_COMMAND, SMART_RETURN_STATUS, false, AnswerData::Registers},
    {AtaRequest::SmartReadData, ATA_SMART_COMMAND, SMART_READ_DATA, true, AnswerData::Sector},
    {AtaRequest::SmartReadThresholds, ATA_SMART_COMMAND, SMART_READ_THRESHOLDS, true, AnswerData::Sector},
    {AtaRequest::SmartReadLog, ATA_SMART_COMMAND, SMART_READ_LOG, true, AnswerData::Sector},
    {AtaRequest::SmartExecuteOffline, ATA_SMART_COMMAND, SMART_EXECUTE_OFFLINE_IMMEDIATE, false, AnswerData::Nothing},
};

constexpr DWORD DataLength(AnswerData answer) {
  switch (answer) {
    case AnswerData::Sector:
      return kAtaSectorSize;
    case AnswerData::Registers:
      return sizeof(IDEREGS);
    case AnswerData::Nothing:
      break;
  }
  return 0;
}

const RequestShape* FindShape(AtaRequest request) {
  const auto found = std::find_if(std::begin(kRequestShapes), std::end(kRequestShapes),
                                  [&](const RequestShape& s) { return s.request == request; });
  return found == std::end(kRequestShapes) ? nullptr : &*found;
}

const RequestShape* FindShape(const IDEREGS& registers) {
  const auto found = std::find_if(std::begin(kRequestShapes), std::end(kRequestShapes), [&](const RequestShape& s) {
    return s.command == registers.bCommandReg &&
           (s.command != ATA_SMART_COMMAND || s.features == registers.bFeaturesReg);
  });
  return found == std::end(kRequestShapes) ? nullptr : &*found;
}

AtaTaskFile TaskFileOf(const IDEREGS& r) {
  return {r.bFeaturesReg, r.bSectorCountReg, r.bSectorNumberReg, r.bCylLowReg, r.bCylHighReg, r.bDriveHeadReg,
          r.bCommandReg};
}

DWORD WriteHeader(BYTE* out, DWORD dataLength, BYTE driverError, BYTE ideError) {
  SENDCMDOUTPARAMS header{};
  header.cBufferSize = dataLength;
  header.DriverStatus.bDriverError = driverError;
  header.DriverStatus.bIDEError = ideError;
  std::memcpy(out, &header, SENDCMDOUTPARAMS_HEADER_LENGTH);
  return SENDCMDOUTPARAMS_HEADER_LENGTH + dataLength;
}

struct ErrorCode {
  DeviceError error;
  DWORD code;
};

constexpr ErrorCode kErrorCodes[] = {
    {DeviceError::None, ERROR_SUCCESS},
    {DeviceError::NotFound, ERROR_FILE_NOT_FOUND},
    {DeviceError::AccessDenied, ERROR_ACCESS_DENIED},
    {DeviceError::NotReady, ERROR_NOT_READY},
    {DeviceError::InvalidFunction, ERROR_INVALID_FUNCTION},
    {DeviceError::NotSupported, ERROR_NOT_SUPPORTED},
    {DeviceError::InvalidParameter, ERROR_INVALID_PARAMETER},
    {DeviceError::DriveAborted, ERROR_IO_DEVICE},
    {DeviceError::IoDevice, ERROR_IO_DEVICE},
    {DeviceError::NotEnoughMemory, ERROR_NOT_ENOUGH_MEMORY},
    {DeviceError::GeneralFailure, ERROR_GEN_FAILURE},
};

}  // namespace

std::optional<SENDCMDINPARAMS> ReadRequestRecord(const void* in, DWORD inLength) {
  if (in == nullptr || inLength < SENDCMDINPARAMS_REQUEST_LENGTH) return std::nullopt;
  SENDCMDINPARAMS record{};
  std::memcpy(&record, in, SENDCMDINPARAMS_REQUEST_LENGTH);
  return record;
}

DWORD DecodeSmartCommand(DWORD controlCode, const std::optional<SENDCMDINPARAMS>& record, DWORD outLength,
                         AtaCommand& command) {
  if (controlCode != SMART_RCV_DRIVE_DATA && controlCode != SMART_SEND_DRIVE_COMMAND) return ERROR_INVALID_FUNCTION;
  if (!record) return ERROR_INVALID_PARAMETER;
  const IDEREGS& registers = record->irDriveRegs;
  command.registers = TaskFileOf(registers);

  const RequestShape* shape = FindShape(registers);
  if (shape == nullptr) {
    // The drive will abort it; the driver only needs room for the header that says so.
    command.request =
        registers.bCommandReg == ATA_SMART_COMMAND ? AtaRequest::UnknownSmart : AtaRequest::UnknownCommand;
    return outLength < SENDCMDOUTPARAMS_HEADER_LENGTH ? ERROR_INSUFFICIENT_BUFFER : ERROR_SUCCESS;
  }
  command.request = shape->request;
  const DWORD expectedCode = shape->dataIn ? SMART_RCV_DRIVE_DATA : SMART_SEND_DRIVE_COMMAND;
  if (controlCode != expectedCode) return ERROR_INVALID_PARAMETER;
  if (outLength < SENDCMDOUTPARAMS_HEADER_LENGTH + DataLength(shape->answer)) return ERROR_INSUFFICIENT_BUFFER;
  return ERROR_SUCCESS;
}

DWORD ErrorCodeOf(DeviceError error) {
  const auto found = std::find_if(std::begin(kErrorCodes), std::end(kErrorCodes),
                                  [&](const ErrorCode& e) { return e.error == error; });
  return found == std::end(kErrorCodes) ? ERROR_GEN_FAILURE : found->code;
}

EncodedReply EncodeReply(const AtaCommand& command, const AtaReply& reply, BYTE* out) {
  if (reply.error == DeviceError::DriveAborted) {
    return {ERROR_IO_DEVICE, WriteHeader(out, 0, SMART_IDE_ERROR, reply.registers.error)};
  }
  if (reply.error != DeviceError::None) return {ErrorCodeOf(reply.error), 0};

  const RequestShape* shape = FindShape(command.request);
  switch (shape == nullptr ? AnswerData::Nothing : shape->answer) {
    case AnswerData::Sector:
      // A backend that read nothing has no answer to give.
      if (!reply.sector) return {ERROR_IO_DEVICE, 0};
      std::memcpy(out + SENDCMDOUTPARAMS_HEADER_LENGTH, reply.sector->data(), kAtaSectorSize);
      return {ERROR_SUCCESS, WriteHeader(out, kAtaSectorSize, SMART_NO_ERROR, 0)};
    case AnswerData::Registers: {
      const AtaRegisters& r = reply.registers;
      const IDEREGS answer{r.error, r.count, r.lbaLow, r.lbaMid, r.lbaHigh, r.device, r.status, 0};
      std::memcpy(out + SENDCMDOUTPARAMS_HEADER_LENGTH, &answer, sizeof answer);
      return {ERROR_SUCCESS, WriteHeader(out, sizeof answer, SMART_NO_ERROR, 0)};
    }
    case AnswerData::Nothing:
      break;
  }
  return {ERROR_SUCCESS, WriteHeader(out, 0, SMART_NO_ERROR, 0)};
}

}  // namespace ovix::platform
