// Log reads by address: the route (READ LOG EXT or SMART READ LOG), the directories, the pages.
#include "LogReader.h"

#include <algorithm>
#include <iterator>

#include "AtaCommands.h"
#include "AtaSectors.h"

namespace ovix::drives {
namespace {

using platform::DeviceError;
using platform::kAtaSectorSize;

constexpr std::uint8_t kDirectoryAddress = 0x00;
constexpr std::uint16_t kMaxSmartLogPages = 0xFF;  // SMART READ LOG's count register

// Where each log may be read (the logs' own definitions): SMART READ LOG only, READ LOG EXT only,
// or either way (every address not listed).
enum class Access : std::uint8_t { SmartOnly, ExtendedOnly, Either };
struct LogAccess {
  std::uint8_t address;
  Access access;
};
constexpr LogAccess kLogAccess[] = {
    {0x01, Access::SmartOnly},    // summary error log
    {0x02, Access::SmartOnly},    // comprehensive error log
    {0x03, Access::ExtendedOnly}, // extended comprehensive error log
    {0x06, Access::SmartOnly},    // SMART self-test log
    {0x07, Access::ExtendedOnly}, // extended self-test log
    {0x09, Access::SmartOnly},    // selective self-test log
    {0x10, Access::ExtendedOnly}, // NCQ command error log
    {0x11, Access::ExtendedOnly}, // SATA Phy event counters
};

Access AccessOf(std::uint8_t address) {
  const auto found = std::find_if(std::begin(kLogAccess), std::end(kLogAccess),
                                  [&](const LogAccess& a) { return a.address == address; });
  return found == std::end(kLogAccess) ? Access::Either : found->access;
}

ReadFailure NotSent(AtaRequest via, std::string why) {
  return FailureOf(via, DeviceError::InvalidParameter, 0, std::move(why));
}

std::string AddressText(std::uint8_t address) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  return std::string{kDigits[address >> 4], kDigits[address & 0x0F]} + "h";
}

}  // namespace

LogReader::LogReader(OpenDrive& drive, const platform::AtaSector& identify)
    : drive_(drive), generalPurpose_(platform::HasGeneralPurposeLogging(identify)) {}

AtaRequest LogReader::RouteOf(std::uint8_t address, std::string& refused) {
  if (!generalPurpose_ || AccessOf(address) == Access::SmartOnly) return AtaRequest::SmartReadLog;
  // A device that cannot carry READ LOG EXT still reads the log through SMART READ LOG.
  if (std::optional<std::string> why = drive_.Refusal(platform::ReadLogExtCommand(address, 0, 1))) {
    refused = std::move(*why);
    return AtaRequest::SmartReadLog;
  }
  return AtaRequest::ReadLogExt;
}

const std::optional<std::vector<std::uint8_t>>& LogReader::DirectoryOf(AtaRequest via) {
  DirectoryRead& directory = via == AtaRequest::ReadLogExt ? extendedDirectory_ : smartDirectory_;
  if (!directory.Read) {
    directory.Read = true;
    LogRead read = Send(kDirectoryAddress, via, 0, 1);
    if (read.Succeeded()) {
      directory.Page = std::move(read.Pages);
    } else {
      directory.Failure = read.Failure;
    }
  }
  return directory.Page;
}

std::optional<std::string> LogReader::ExtendedRefusal(bool& driveLacks) {
  driveLacks = !generalPurpose_;
  if (driveLacks) return std::string("the drive has no General Purpose logging");
  return drive_.Refusal(platform::ReadLogExtCommand(kDirectoryAddress, 0, 1));
}

LogRead LogReader::Directory(bool extended) {
  LogRead read;
  read.Address = kDirectoryAddress;
  read.Via = extended ? AtaRequest::ReadLogExt : AtaRequest::SmartReadLog;
  bool driveLacks = false;
  if (extended) {
    if (std::optional<std::string> why = ExtendedRefusal(driveLacks)) {
      if (driveLacks) {
        read.Listed = false;
      } else {
        read.Failure = NotSent(read.Via, *why);
      }
      return read;
    }
  }
  const std::optional<std::vector<std::uint8_t>>& page = DirectoryOf(read.Via);
  if (page) {
    read.Pages = *page;
  } else {
    const DirectoryRead& directory = extended ? extendedDirectory_ : smartDirectory_;
    read.Failure = directory.Failure ? directory.Failure : FailureOf(read.Via, DeviceError::IoDevice);
  }
  return read;
}

std::optional<std::uint16_t> LogReader::PageCount(std::uint8_t address) {
  std::string refused;
  const AtaRequest via = RouteOf(address, refused);
  if (address == kDirectoryAddress) return 1;
  const std::optional<std::vector<std::uint8_t>>& directory = DirectoryOf(via);
  if (!directory) return std::nullopt;
  const std::size_t at = 2 * std::size_t{address};
  // SMART READ LOG's directory counts pages in its low byte only.
  const std::uint8_t high = via == AtaRequest::ReadLogExt ? (*directory)[at + 1] : 0;
  return static_cast<std::uint16_t>((*directory)[at] | high << 8);
}

LogRead LogReader::Read(std::uint8_t address, std::uint16_t firstPage, std::uint16_t pages) {
  std::string refused;
  const AtaRequest via = RouteOf(address, refused);
  LogRead read;
  read.Address = address;
  read.Via = via;
  read.ExtendedRefused = refused;
  if (AccessOf(address) == Access::ExtendedOnly && !generalPurpose_) {
    read.Listed = false;  // a log of READ LOG EXT's alone, on a drive without it
    return read;
  }
  if (const std::optional<std::uint16_t> listed = PageCount(address)) {
    // Without General Purpose logging some drives list none of their SMART logs: the directory
    // then says nothing of a log it does not list.
    if (*listed == 0 && generalPurpose_) {
      read.Listed = false;
      return read;
    }
    if (*listed == 0) {
      if (pages == 0) pages = 1;
    } else if (pages == 0) {
      pages = firstPage < *listed ? static_cast<std::uint16_t>(*listed - firstPage) : 0;
    }
    if (pages == 0 || (*listed != 0 && firstPage + pages > *listed)) {
      read.Failure = NotSent(via, "log " + AddressText(address) + " holds " + std::to_string(*listed) +
                                      (*listed == 1 ? " page" : " pages"));
      return read;
    }
  } else if (pages == 0) {
    pages = 1;
  }
  LogRead sent = Send(address, via, firstPage, pages);
  sent.ExtendedRefused = std::move(read.ExtendedRefused);
  return sent;
}

LogRead LogReader::Send(std::uint8_t address, AtaRequest via, std::uint16_t firstPage, std::uint16_t pages) {
  LogRead read;
  read.Address = address;
  read.Via = via;
  // SMART READ LOG starts at the log's first page: the pages before firstPage are read and dropped.
  const std::size_t smartPages = std::size_t{firstPage} + pages;
  if (via == AtaRequest::SmartReadLog && smartPages > kMaxSmartLogPages) {
    read.Failure = NotSent(via, "SMART READ LOG reads at most " + std::to_string(kMaxSmartLogPages) + " pages");
    return read;
  }
  const platform::AtaCommand command =
      via == AtaRequest::ReadLogExt ? platform::ReadLogExtCommand(address, firstPage, pages)
                                    : platform::SmartReadLogCommand(address, static_cast<std::uint8_t>(smartPages));
  const platform::AtaReply reply = drive_.Execute(command);
  const std::size_t skipped = via == AtaRequest::ReadLogExt ? 0 : std::size_t{firstPage} * kAtaSectorSize;
  const std::size_t wanted = std::size_t{pages} * kAtaSectorSize;
  if (reply.error != DeviceError::None) {
    read.Failure = FailureOf(via, reply.error, reply.registers.error, reply.refusal);
  } else if (reply.data.size() < skipped + wanted) {
    read.Failure = FailureOf(via, DeviceError::IoDevice);  // the answer came back short
  } else {
    read.Pages.assign(reply.data.begin() + static_cast<std::ptrdiff_t>(skipped),
                      reply.data.begin() + static_cast<std::ptrdiff_t>(skipped + wanted));
  }
  return read;
}

}  // namespace ovix::drives
