// Reads SMART pass-through request records into typed ATA commands and writes typed replies back.
#include "SmartRecordCodec.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "AtaCommands.h"

namespace ovix::platform {
namespace {

// What an answer holds besides the header: the sectors read, the drive's registers, or nothing.
DWORD AnswerLength(const AtaCommand& command) {
  // Counts only what follows the header, so callers add the 16 header bytes themselves.
  if (MovesDataIn(command.protocol)) return static_cast<DWORD>(command.sectors * kAtaSectorSize);
  return command.wantsRegisters ? sizeof(IDEREGS) : 0;
}

// The values are positional and must follow the member order of AtaTaskFile; bReserved is not
// passed on.
AtaTaskFile TaskFileOf(const IDEREGS& r) {
  return {r.bFeaturesReg, r.bSectorCountReg, r.bSectorNumberReg, r.bCylLowReg, r.bCylHighReg, r.bDriveHeadReg,
          r.bCommandReg};
}

// Copies 16 bytes rather than the whole 17-byte struct, whose placeholder byte would overwrite the
// first data byte already in place. The result is the total length: 8 bytes of registers give 24.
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

// ErrorCodeOf searches this table; an error without a row becomes ERROR_GEN_FAILURE.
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
  // Zeroed first because only 32 of the 33 bytes are copied, which leaves the data placeholder at
  // 0.
  SENDCMDINPARAMS record{};
  // One copy up front means the later checks and the command built from them see the same values,
  // and the input needs no particular alignment.
  std::memcpy(&record, in, SENDCMDINPARAMS_REQUEST_LENGTH);
  return record;
}

DWORD DecodeSmartCommand(DWORD controlCode, const std::optional<SENDCMDINPARAMS>& record, DWORD outLength,
                         AtaCommand& command) {
  // The order of the checks decides the error: an unknown control code gives
  // ERROR_INVALID_FUNCTION even when the record is missing too.
  if (controlCode != SMART_RCV_DRIVE_DATA && controlCode != SMART_SEND_DRIVE_COMMAND) return ERROR_INVALID_FUNCTION;
  if (!record) return ERROR_INVALID_PARAMETER;
  const AtaTaskFile registers = TaskFileOf(record->irDriveRegs);
  const AtaRequest request = ClassifyAtaCommand(registers);
  const std::optional<AtaCommand> named = DescriptorFor(request, registers);
  if (!named) {
    // The drive set will refuse it as a drive does; the driver only needs room for the header that says so.
    command = AtaCommand{};
    command.registers = registers;
    // With no descriptor to tell the direction, the control code does: a receive request is
    // treated as reading one sector.
    if (controlCode == SMART_RCV_DRIVE_DATA) {
      command.protocol = AtaProtocol::PioDataIn;
      command.sectors = 1;
    }
    return outLength < SENDCMDOUTPARAMS_HEADER_LENGTH ? ERROR_INSUFFICIENT_BUFFER : ERROR_SUCCESS;
  }
  command = *named;
  // The direction comes from the command itself, so one that reads sectors is rejected when sent
  // with SMART_SEND_DRIVE_COMMAND.
  const DWORD expectedCode = MovesDataIn(command.protocol) ? SMART_RCV_DRIVE_DATA : SMART_SEND_DRIVE_COMMAND;
  if (controlCode != expectedCode) return ERROR_INVALID_PARAMETER;
  // A command answered with registers needs 16 + 8 = 24 bytes; an outLength of 23 fails here,
  // before any drive is reached.
  if (outLength < SENDCMDOUTPARAMS_HEADER_LENGTH + AnswerLength(command)) return ERROR_INSUFFICIENT_BUFFER;
  return ERROR_SUCCESS;
}

DWORD ErrorCodeOf(DeviceError error) {
  const auto found = std::find_if(std::begin(kErrorCodes), std::end(kErrorCodes),
                                  [&](const ErrorCode& e) { return e.error == error; });
  return found == std::end(kErrorCodes) ? ERROR_GEN_FAILURE : found->code;
}

EncodedReply EncodeReply(const AtaCommand& command, const AtaReply& reply, BYTE* out) {
  // Tested ahead of the general failure below, since a refusal still hands the caller a 16-byte
  // header, while other errors return 0 bytes and leave `out` untouched.
  if (reply.error == DeviceError::DriveAborted) {
    return {ERROR_IO_DEVICE, WriteHeader(out, 0, SMART_IDE_ERROR, reply.registers.error)};
  }
  if (reply.error != DeviceError::None) return {ErrorCodeOf(reply.error), 0};

  if (MovesDataIn(command.protocol)) {
    // A backend that read less than was asked has no answer to give.
    const DWORD length = AnswerLength(command);
    // Bytes beyond the requested length are ignored, and a command for zero sectors counts as
    // failed.
    if (length == 0 || reply.data.size() < length) return {ERROR_IO_DEVICE, 0};
    std::memcpy(out + SENDCMDOUTPARAMS_HEADER_LENGTH, reply.data.data(), length);
    return {ERROR_SUCCESS, WriteHeader(out, length, SMART_NO_ERROR, 0)};
  }
  if (command.wantsRegisters) {
    const AtaRegisters& r = reply.registers;
    // An answer reuses the request layout: the error register takes the features slot and the
    // status register the command slot.
    const IDEREGS answer{r.error, r.count, r.lbaLow, r.lbaMid, r.lbaHigh, r.device, r.status, 0};
    std::memcpy(out + SENDCMDOUTPARAMS_HEADER_LENGTH, &answer, sizeof answer);
    return {ERROR_SUCCESS, WriteHeader(out, sizeof answer, SMART_NO_ERROR, 0)};
  }
  // Neither sectors nor registers were asked for, so success is a bare header with cBufferSize 0
  // and 16 bytes returned.
  return {ERROR_SUCCESS, WriteHeader(out, 0, SMART_NO_ERROR, 0)};
}

}  // namespace ovix::platform
