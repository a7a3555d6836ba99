// One emulated ATA disk behind its bridge: answers each SCSI command a program sends it, from a
// simulated drive that serves the profile, and logs every command.
#pragma once

#include <memory>
#include <string>

#include "BridgeTypes.h"
#include "CommandLog.h"
#include "DriveImage.h"
#include "ScsiExchange.h"
#include "SimulatedDrive.h"

namespace ovix::emulator {

class EmulatedDisk {
 public:
  EmulatedDisk(std::string name, const platform::DriveImage& image, const BridgeType& bridge, CommandLog log);

  ScsiAnswer Handle(const ScsiRequest& request);

 private:
  ScsiAnswer Inquiry(const ScsiRequest& request) const;
  // The drive's part: commands a drive without the General Purpose logging feature set aborts,
  // then the simulated drive.
  platform::AtaReply Execute(const platform::AtaCommand& command, bool& wokeUp);
  void Log(const LoggedCommand& command) const;

  std::string name_;
  platform::DriveImage image_;
  platform::SimulatedDrive drive_;
  const BridgeType& bridge_;
  CommandLog log_;
  bool generalPurposeLogging_;
};

// Reads the profile at `path` into a drive image; throws std::runtime_error naming the file and
// the problem (an NVMe profile is not an ATA disk).
platform::DriveImage LoadAtaProfile(const std::string& path);

}  // namespace ovix::emulator
