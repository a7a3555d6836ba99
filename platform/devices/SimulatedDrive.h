// One simulated ATA drive: answers decoded SMART pass-through requests from its sectors and keeps
// the state a real drive would (SMART enabled or not, a running self-test).
#pragma once

#include "DriveImage.h"
#include "SimulatedSelfTest.h"
#include "SmartRequest.h"

namespace ovix::platform {

class SimulatedDrive {
 public:
  explicit SimulatedDrive(const DriveImage& image);

  bool OpenFails() const { return image_.Fails(DriveRequest::Open); }
  // Serves a request DecodeSmartRequest accepted. Returns ERROR_SUCCESS or ERROR_IO_DEVICE (the
  // drive aborted the command, or the profile makes this request fail); `bytesReturned` is what
  // the call reports.
  DWORD Serve(const SmartRequest& request, BYTE* out, DWORD& bytesReturned);

 private:
  // True when the drive carries out the command; false when it aborts it.
  bool Accepts(const SmartRequest& request) const;
  // Answers an accepted request; false when the drive aborts it after all (a self-test it refuses).
  bool CarryOut(const SmartRequest& request, BYTE* out, DWORD& bytesReturned);

  DriveImage image_;  // the data sector changes as self-tests run
  bool smartEnabled_;
  SimulatedSelfTest selfTest_;
};

}  // namespace ovix::platform
