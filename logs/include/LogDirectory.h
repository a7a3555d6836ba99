// The log directory (00h): which logs a drive keeps and how many pages each holds, as READ LOG EXT
// (the General Purpose directory) or SMART READ LOG (the SMART directory) gives it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "LogDecoding.h"

namespace ovix::logs {

struct LogDirectory {
  bool GeneralPurpose = false;  // the General Purpose directory; else the SMART one
  int Version = 0;
  std::array<std::uint16_t, 256> Pages{};  // by address; Pages[0] is the directory's own page

  std::uint16_t PagesOf(std::uint8_t address) const { return Pages[address]; }
};

// The directory from its page. The SMART directory counts pages in its low byte only.
Decoded<LogDirectory> DecodeLogDirectory(std::span<const std::uint8_t> page, bool generalPurpose);

// The most pages of log `address` this system reads: more than a log can hold is a directory
// that lies, and the log is refused.
std::uint16_t MostPagesOf(std::uint8_t address);
// Why `listed` pages of log `address` are not read, if they are not.
std::optional<std::string> ListedPagesRefusal(std::uint8_t address, std::uint32_t listed);

// The name of a log by address ("Extended Comprehensive SMART error log"), "Vendor specific" or
// "Reserved" for the rest.
std::string LogName(std::uint8_t address);

}  // namespace ovix::logs
