// One simulated ATA drive: answers ATA commands from its sectors and keeps the state a real drive
// would (SMART enabled or not, a running self-test).
#pragma once

#include <cstdint>
#include <vector>

#include "AtaCommands.h"
#include "DeviceBackend.h"
#include "DriveImage.h"
#include "SimulatedSelfTest.h"

namespace ovix::platform {

class SimulatedDrive {
 public:
  explicit SimulatedDrive(const DriveImage& image);

  bool OpenFails() const { return image_.Fails(AtaRequest::OpenDevice); }
  // Carries out one command; the reply is DriveAborted when the drive aborts it or the profile
  // makes this request fail.
  AtaReply Serve(const AtaCommand& command);
  // The device was closed: a drive with a standby timer goes back to its profile's power mode.
  void Closed() {
    if (image_.standbyTimer) powerMode_ = image_.powerMode;
  }
  // How often a command spun the drive up from standby or sleep.
  std::uint32_t WakeUps() const { return wakeUps_; }

 private:
  // True when the drive carries out the command; false when it aborts it.
  bool Accepts(AtaRequest request, const AtaCommand& command) const;
  // Answers an accepted command; false when the drive aborts it after all (a self-test it refuses).
  bool CarryOut(AtaRequest request, const AtaCommand& command, AtaReply& reply);
  // Pages [firstPage, firstPage + pages) of log `address` into the reply; false when the drive
  // does not hold them. `extended`: asked with READ LOG EXT.
  bool ReadLog(std::uint8_t address, std::uint16_t firstPage, std::uint16_t pages, bool extended,
               AtaReply& reply) const;
  // An SCT request written to log E0h: the temperature history table is made readable as log E1h,
  // an ERC get answers in the registers. False when the drive aborts it.
  bool Sct(const AtaCommand& command, AtaReply& reply);
  // The log directory, built from the logs the drive holds (READ LOG EXT's, or SMART READ LOG's).
  std::vector<std::uint8_t> Directory(bool extended) const;

  DriveImage image_;  // the data sector changes as self-tests run
  bool smartEnabled_;
  SimulatedSelfTest selfTest_;
  PowerMode powerMode_;
  std::uint32_t wakeUps_ = 0;
  bool sctTableRequested_ = false;  // log E1h holds the table only after the data-table request
};

}  // namespace ovix::platform
