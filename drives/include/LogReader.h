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

 private:
  struct Directory {
    bool Read = false;
    std::optional<std::vector<std::uint8_t>> Page;
  };
  AtaRequest RouteOf(std::uint8_t address, std::string& refused);
  const std::optional<std::vector<std::uint8_t>>& DirectoryOf(AtaRequest via);
  LogRead Send(std::uint8_t address, AtaRequest via, std::uint16_t firstPage, std::uint16_t pages);

  OpenDrive& drive_;
  bool generalPurpose_;
  Directory smartDirectory_;
  Directory extendedDirectory_;
};

}  // namespace ovix::drives
