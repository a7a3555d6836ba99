// Decodes SMART pass-through requests and writes their result records.
#include "SmartRequest.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace ovix::platform {
namespace {

// FindShape compares features just for the SMART command, so this value is a filler for the
// IDENTIFY row.
constexpr BYTE kAnyFeatures = 0;  // IDENTIFY ignores the features register

// One row ties a command and its sub-command to the control code it must arrive under and the room
// its answer needs. `dataIn` selects the control code and does not say whether the answer carries
// bytes: SmartStatus is not data-in, yet it returns an IDEREGS.
struct RequestShape {
  AtaRequest request;
  BYTE command;
  BYTE features;
  bool dataIn;
  DWORD dataLength;  // bytes of data the answer carries
};

constexpr RequestShape kRequestShapes[] = {
    {AtaRequest::Identify, ATA_IDENTIFY_DEVICE, kAnyFeatures, true, kAtaSectorSize},
    {AtaRequest::SmartEnable, ATA_SMART_COMMAND, SMART_ENABLE_OPERATIONS, false, 0},
    {AtaRequest::SmartStatus, ATA_SMART_COMMAND, SMART_RETURN_STATUS, false, sizeof(IDEREGS)},
    {AtaRequest::SmartReadData, ATA_SMART_COMMAND, SMART_READ_DATA, true, kAtaSectorSize},
    {AtaRequest::SmartReadThresholds, ATA_SMART_COMMAND, SMART_READ_THRESHOLDS, true, kAtaSectorSize},
    {AtaRequest::SmartReadLog, ATA_SMART_COMMAND, SMART_READ_LOG, true, kAtaSectorSize},
    {AtaRequest::SmartExecuteOffline, ATA_SMART_COMMAND, SMART_EXECUTE_OFFLINE_IMMEDIATE, false, 0},
};

// Matches on the command register, and on features too when the command is SMART. Returns a
// pointer into the static table, or nullptr for a pair the table lacks.
const RequestShape* FindShape(const IDEREGS& registers) {
  const auto found = std::find_if(std::begin(kRequestShapes), std::end(kRequestShapes), [&](const RequestShape& s) {
    return s.command == registers.bCommandReg &&
           (s.command != ATA_SMART_COMMAND || s.features == registers.bFeaturesReg);
  });
  return found == std::end(kRequestShapes) ? nullptr : &*found;
}

// Copies just the header length, because SENDCMDOUTPARAMS ends in the first byte of its data
// buffer. The sector and register answers place their data before calling this, so copying the
// whole struct would overwrite that data.
DWORD WriteHeader(BYTE* out, DWORD dataLength, BYTE driverError, BYTE ideError) {
  SENDCMDOUTPARAMS header{};
  header.cBufferSize = dataLength;
  header.DriverStatus.bDriverError = driverError;
  header.DriverStatus.bIDEError = ideError;
  std::memcpy(out, &header, SENDCMDOUTPARAMS_HEADER_LENGTH);
  return SENDCMDOUTPARAMS_HEADER_LENGTH + dataLength;
}

}  // namespace

DWORD DecodeSmartRequest(DWORD controlCode, const BYTE* in, DWORD inLength, DWORD outLength, SmartRequest& request) {
  if (controlCode != SMART_RCV_DRIVE_DATA && controlCode != SMART_SEND_DRIVE_COMMAND) return ERROR_INVALID_FUNCTION;
  // The length is checked before the copy below, which reads exactly this many bytes.
  if (in == nullptr || inLength < SENDCMDINPARAMS_REQUEST_LENGTH) return ERROR_INVALID_PARAMETER;
  SENDCMDINPARAMS params;
  // A byte copy makes no demand on the alignment of `in`. `params` is filled no further than the
  // registers, so nothing past them may be read.
  std::memcpy(&params, in, SENDCMDINPARAMS_REQUEST_LENGTH);
  request.registers = params.irDriveRegs;
  request.driveNumber = params.bDriveNumber;

  const RequestShape* shape = FindShape(request.registers);
  // An unlisted command succeeds here under either control code, so that the caller can answer it
  // as aborted.
  if (shape == nullptr) {
    // The drive will abort it; the driver only needs room for the header that says so.
    request.request =
        request.registers.bCommandReg == ATA_SMART_COMMAND ? AtaRequest::UnknownSmart : AtaRequest::UnknownCommand;
    return outLength < SENDCMDOUTPARAMS_HEADER_LENGTH ? ERROR_INSUFFICIENT_BUFFER : ERROR_SUCCESS;
  }
  request.request = shape->request;
  const DWORD expectedCode = shape->dataIn ? SMART_RCV_DRIVE_DATA : SMART_SEND_DRIVE_COMMAND;
  // Tested before the output length, so a request that fails both reports ERROR_INVALID_PARAMETER.
  // `request` is already filled by then.
  if (controlCode != expectedCode) return ERROR_INVALID_PARAMETER;
  // IDENTIFY needs 16 + 512 = 528 bytes and SMART status 16 + 8 = 24.
  if (outLength < SENDCMDOUTPARAMS_HEADER_LENGTH + shape->dataLength) return ERROR_INSUFFICIENT_BUFFER;
  return ERROR_SUCCESS;
}

DWORD AnswerSector(BYTE* out, const AtaSector& sector) {
  std::memcpy(out + SENDCMDOUTPARAMS_HEADER_LENGTH, sector.data(), kAtaSectorSize);
  return WriteHeader(out, kAtaSectorSize, SMART_NO_ERROR, 0);
}

DWORD AnswerRegisters(BYTE* out, const IDEREGS& registers) {
  std::memcpy(out + SENDCMDOUTPARAMS_HEADER_LENGTH, &registers, sizeof registers);
  return WriteHeader(out, sizeof registers, SMART_NO_ERROR, 0);
}

DWORD AnswerNoData(BYTE* out) { return WriteHeader(out, 0, SMART_NO_ERROR, 0); }

DWORD AnswerAborted(BYTE* out) { return WriteHeader(out, 0, SMART_IDE_ERROR, kAtaErrorAbort); }

}  // namespace ovix::platform
