// The log directory's decoding, the page bounds of the logs read, and the logs' names.
#include "LogDirectory.h"

#include <algorithm>
#include <iterator>

#include "OvixAtaLogRecords.h"

namespace ovix::logs {
namespace {

// Decodes a log directory into page counts by address, and bounds how much of a log is read. One
// table of known logs serves three functions: MostPagesOf limits a read, ListedPagesRefusal
// rejects a listed count that is too large, and LogName gives the text to show. An address outside
// the table still gets the general bound of 255 pages and a name chosen by its range.
struct KnownLog {
  std::uint8_t address;
  const char* name;
  std::uint16_t mostPages;  // the most pages the log's definition allows
};
// clang-format off
constexpr KnownLog kKnownLogs[] = {
    {0x00, "Log Directory",                          1},
    {0x01, "Summary SMART error log",                1},
    {0x02, "Comprehensive SMART error log",          51},
    {0x03, "Ext. Comprehensive SMART error log",     16383},
    {0x04, "Device Statistics log",                  255},
    {0x06, "SMART self-test log",                    1},
    {0x07, "Extended self-test log",                 255},
    {0x08, "Power Conditions log",                   2},
    {0x09, "Selective self-test log",                1},
    {0x0A, "Device Statistics Notification",         255},
    {0x0C, "Pending Defects log",                    2049},
    {0x0D, "LPS Mis-alignment log",                  255},
    {0x10, "NCQ Command Error log",                  1},
    {0x11, "SATA Phy Event Counters log",            1},
    {0x13, "SATA NCQ Send and Receive log",          1},
    {0x30, "IDENTIFY DEVICE data log",               255},
    {0xE0, "SCT Command/Status",                     1},
    {0xE1, "SCT Data Transfer",                      1},
};
// clang-format on

// Reading more than this many pages of any log in one go is not done: at 512 bytes a page it
// bounds a read to 128 KiB, whatever a directory claims.
constexpr std::uint16_t kMostPagesRead = 255;

// The pointer leads into the constant table, so it stays valid; it is null for an address the
// table does not have, which callers must test.
const KnownLog* Known(std::uint8_t address) {
  const auto found = std::find_if(std::begin(kKnownLogs), std::end(kKnownLogs),
                                  [&](const KnownLog& log) { return log.address == address; });
  return found == std::end(kKnownLogs) ? nullptr : &*found;
}

}  // namespace

Decoded<LogDirectory> DecodeLogDirectory(std::span<const std::uint8_t> page, bool generalPurpose) {
  const std::optional<OvixLogDirectory> record = RecordAt<OvixLogDirectory>(page);
  if (!record) return Decoded<LogDirectory>::Refused("the directory is shorter than a page");
  LogDirectory directory;
  directory.GeneralPurpose = generalPurpose;
  directory.Version = record->Version;
  // The record has no count for address 00h, the directory itself, so it is set to one page here.
  directory.Pages[0] = 1;
  for (std::size_t address = 1; address < directory.Pages.size(); ++address) {
    // The record's counts start at address 01h, hence the shift by one: the count for log 04h is
    // in element 3.
    const std::uint16_t pages = record->Pages[address - 1];
    // Outside the general purpose directory only the low byte is the count: a word of 0105h is 5
    // pages there, but 261 in the general purpose one.
    directory.Pages[address] = generalPurpose ? pages : static_cast<std::uint16_t>(pages & 0xFF);
  }
  return Decoded<LogDirectory>::Of(directory);
}

std::uint16_t MostPagesOf(std::uint8_t address) {
  const KnownLog* known = Known(address);
  // The smaller bound wins: log 08h gives 2, while log 03h, defined for up to 16383 pages, gives
  // 255.
  return known == nullptr ? kMostPagesRead : std::min(known->mostPages, kMostPagesRead);
}

std::optional<std::string> ListedPagesRefusal(std::uint8_t address, std::uint32_t listed) {
  const KnownLog* known = Known(address);
  // The log's own limit is tested first so that the message can name it: 3 pages listed for log
  // 08h are refused here.
  if (known != nullptr && listed > known->mostPages) {
    return "the directory lists " + std::to_string(listed) + " pages for log " + LogAddressText(address) +
           ", which holds at most " + std::to_string(known->mostPages);
  }
  // This catches logs whose definition allows more than is read, and unknown ones: 300 pages
  // listed for log 03h pass the test above and stop here.
  if (listed > kMostPagesRead) {
    return "the directory lists " + std::to_string(listed) + " pages for log " + LogAddressText(address) +
           ", more than the " + std::to_string(kMostPagesRead) + " read of any log";
  }
  return std::nullopt;
}

std::string LogName(std::uint8_t address) {
  if (const KnownLog* known = Known(address)) return known->name;
  // The ranges are consulted only after the table, so an address with its own entry keeps that
  // name.
  if (address >= 0x80 && address <= 0x9F) return "Host vendor specific log";
  if (address >= 0xA0 && address <= 0xDF) return "Device vendor specific log";
  return "Reserved";
}

}  // namespace ovix::logs
