// The driver's side of the SMART pass-through records: reads a SENDCMDINPARAMS once into a typed
// ATA command descriptor (checking the control code and the buffer lengths as the driver does), and writes a
// backend's typed reply back into the SENDCMDOUTPARAMS the caller gave.
#pragma once

#include <optional>

#include "DeviceBackend.h"
#include "SmartIoctl.h"
#include "WinApi.h"

namespace ovix::platform {

// The request record's fields, or nothing when the input is too short to hold them.
std::optional<SENDCMDINPARAMS> ReadRequestRecord(const void* in, DWORD inLength);

// Checks the request before anything reaches a drive. Returns ERROR_SUCCESS with `command` filled,
// or the error the call fails with: ERROR_INVALID_FUNCTION for a control code other than the two
// SMART ones, ERROR_INVALID_PARAMETER for a missing record or a control code that does not fit the
// request's data direction, ERROR_INSUFFICIENT_BUFFER for an output too short for the answer.
DWORD DecodeSmartCommand(DWORD controlCode, const std::optional<SENDCMDINPARAMS>& record, DWORD outLength,
                         AtaCommand& command);

// The error code a device call fails with for a backend's error.
DWORD ErrorCodeOf(DeviceError error);

struct EncodedReply {
  DWORD error = ERROR_SUCCESS;
  DWORD bytesReturned = 0;
};

// Writes the 16-byte result header and the answer's data; `out` holds what DecodeSmartCommand
// checked for. A command the drive refused gets a header with SMART_IDE_ERROR and the drive's error
// register; a failure on the way to the drive writes nothing.
EncodedReply EncodeReply(const AtaCommand& command, const AtaReply& reply, BYTE* out);

}  // namespace ovix::platform
