// Serves the SMART device controls: decode once, route SMARTVSD requests, execute, encode.
#include "DeviceControl.h"

#include "SmartRecordCodec.h"

namespace ovix::platform {
namespace {

// Through SMARTVSD the device exists whichever drive a request names, so a drive number without
// a drive is a bad parameter of that request.
AtaReply ExecuteOnNamedDrive(drives::DriveSet& set, std::size_t drive, const AtaCommand& command) {
  const DeviceOpenResult opened = set.OpenNumber(drive);
  if (opened.error == DeviceError::NotFound) return AtaReply{DeviceError::InvalidParameter, {}, {}, {}, {}};
  if (opened.error != DeviceError::None) return AtaReply{opened.error, {}, {}, {}, {}};
  AtaReply reply = set.Execute(opened.device, command);
  set.Close(opened.device);
  return reply;
}

}  // namespace

DWORD ServeDeviceControl(const OpenDevice& device, DWORD controlCode, const std::optional<SENDCMDINPARAMS>& record,
                         BYTE* out, DWORD outLength, DWORD& returned) {
  AtaCommand command;
  if (const DWORD error = DecodeSmartCommand(controlCode, record, outLength, command); error != ERROR_SUCCESS) {
    return error;
  }
  const AtaReply reply = device.smartVsd ? ExecuteOnNamedDrive(*device.drives, record->bDriveNumber, command)
                                         : device.drives->Execute(device.device, command);
  const EncodedReply encoded = EncodeReply(command, reply, out);
  returned = encoded.bytesReturned;
  return encoded.error;
}

}  // namespace ovix::platform
