// Reads a drive's logs by address: through READ LOG EXT when the drive has the General Purpose log
// feature and the device carries 48-bit commands, else through SMART READ LOG. Each directory is
// read once, the first time a read on its route needs it, and says which logs exist and how many
// pages they hold.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DriveReading.h"
#include "DriveSet.h"

namespace ovix::drives {

class LogReader {
 public:
  // `identify`: the drive's IDENTIFY sector, which says whether it has General Purpose logging.
  LogReader(OpenDrive& drive, const platform::AtaSector& identify);

  // Pages [firstPage, firstPage + pages) of log `address`; `pages` 0 reads every page the
  // directory lists from firstPage on (one where there is no directory).
  LogRead Read(std::uint8_t address, std::uint16_t firstPage = 0, std::uint16_t pages = 1);

  // The pages the directory of the route `address` takes lists for it; nothing when that
  // directory could not be read.
  std::optional<std::uint16_t> PageCount(std::uint8_t address);

  // The directory as read on either route (READ LOG EXT's when `extended`), read now if it was not
  // yet; nothing is sent for the General Purpose one on a drive or device without READ LOG EXT.
  LogRead Directory(bool extended);
  // Why the logs only READ LOG EXT reads cannot be read here: the drive has no General Purpose
  // logging (`driveLacks` set), or the device does not carry the command (the gate's reason).
  std::optional<std::string> ExtendedRefusal(bool& driveLacks);

 private:
  struct DirectoryRead {
    bool Read = false;
    std::optional<std::vector<std::uint8_t>> Page;
    std::optional<ReadFailure> Failure;
  };
  AtaRequest RouteOf(std::uint8_t address, std::string& refused);
  const std::optional<std::vector<std::uint8_t>>& DirectoryOf(AtaRequest via);
  LogRead Send(std::uint8_t address, AtaRequest via, std::uint16_t firstPage, std::uint16_t pages);

  OpenDrive& drive_;
  bool generalPurpose_;
  DirectoryRead smartDirectory_;
  DirectoryRead extendedDirectory_;
};

}  // namespace ovix::drives
