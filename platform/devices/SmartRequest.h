// The driver's side of the SMART pass-through records: which ATA request a SENDCMDINPARAMS carries,
// whether the control code and the buffer lengths fit it, and how answers are written back into a
// SENDCMDOUTPARAMS. Shared by every backend that serves the records.
#pragma once

#include "AtaSectors.h"
#include "SmartIoctl.h"

namespace ovix::platform {

enum class AtaRequest {
  Identify,
  SmartEnable,
  SmartStatus,
  SmartReadData,
  SmartReadThresholds,
  SmartReadLog,
  SmartExecuteOffline,
  UnknownSmart,    // the SMART command with a sub-command not served: the drive aborts it
  UnknownCommand,  // any other ATA command: the drive aborts it
};

struct SmartRequest {
  AtaRequest request = AtaRequest::UnknownCommand;
  IDEREGS registers{};
  BYTE driveNumber = 0;
};

constexpr BYTE kAtaErrorAbort = 0x04;           // ABRT in the error register
constexpr BYTE kAtaStatusReadySeekDone = 0x50;  // DRDY | DSC after a command that went well

// Checks the record the way the driver does before anything reaches a drive. Returns
// ERROR_SUCCESS with `request` filled, or the error the call fails with:
// ERROR_INVALID_FUNCTION for a control code other than the two SMART ones, ERROR_INVALID_PARAMETER
// for an input shorter than 32 bytes or a control code that does not fit the request's data
// direction, ERROR_INSUFFICIENT_BUFFER for an output too short for the answer.
DWORD DecodeSmartRequest(DWORD controlCode, const BYTE* in, DWORD inLength, DWORD outLength, SmartRequest& request);

// Answers; each writes the 16-byte result header and its data and returns the byte count the
// call reports. `out` must hold what DecodeSmartRequest checked for.
DWORD AnswerSector(BYTE* out, const AtaSector& sector);
DWORD AnswerRegisters(BYTE* out, const IDEREGS& registers);
DWORD AnswerNoData(BYTE* out);
// The drive aborted the command: the header carries SMART_IDE_ERROR and ABRT, no data.
DWORD AnswerAborted(BYTE* out);

}  // namespace ovix::platform
