// Reads every log the drive keeps, each bounded: a directory that lists more pages than a log can
// hold gets that log refused unread.
#include "AtaLogReads.h"

#include "AtaCommands.h"
#include "AtaSectors.h"
#include "DeviceStatistics.h"
#include "LogDirectory.h"
#include "LogReader.h"
#include "OvixAtaLogRecords.h"
#include "OvixSelfTestLogRecords.h"

namespace ovix::logs {
namespace {

using drives::AtaRequest;
using drives::LogRead;
using drives::LogReader;

constexpr std::size_t kSctWordOffset = 206 * 2;
constexpr std::uint16_t kSctSupported = 0x0001;
constexpr std::uint16_t kSctErc = 0x0008;
constexpr std::uint16_t kSctDataTables = 0x0020;
constexpr std::size_t kSelectiveCapabilityOffset = 367;
constexpr std::uint8_t kSelectiveSelfTest = 0x40;

std::uint16_t SctWord(const platform::AtaSector& identify) {
  return static_cast<std::uint16_t>(identify[kSctWordOffset] | identify[kSctWordOffset + 1] << 8);
}

LogRead NotSent(std::uint8_t address, AtaRequest via, std::string why) {
  LogRead read;
  read.Address = address;
  read.Via = via;
  read.Failure = drives::FailureOf(via, platform::DeviceError::InvalidParameter, 0, std::move(why));
  return read;
}

LogRead NotKept(std::uint8_t address, AtaRequest via) {
  LogRead read;
  read.Address = address;
  read.Via = via;
  read.Listed = false;
  return read;
}

// A log only READ LOG EXT reads: not kept without General Purpose logging, not carried where the
// device refuses the command; else every listed page within the log's bound.
LogRead ReadExtendedOnly(LogReader& reader, std::uint8_t address, std::uint16_t mostPages) {
  bool driveLacks = false;
  if (std::optional<std::string> why = reader.ExtendedRefusal(driveLacks)) {
    return driveLacks ? NotKept(address, AtaRequest::ReadLogExt) : NotSent(address, AtaRequest::ReadLogExt, *why);
  }
  const std::optional<std::uint16_t> listed = reader.PageCount(address);
  if (listed && *listed > mostPages) {
    const std::string why = ListedPagesRefusal(address, *listed).value_or(
        "the directory lists " + std::to_string(*listed) + " pages for log " + LogAddressText(address) + "; " +
        std::to_string(mostPages) + " are read");
    return NotSent(address, AtaRequest::ReadLogExt, why);
  }
  return reader.Read(address, 0, 0);
}

// A log either command reads: every listed page within the log's bound.
LogRead ReadBounded(LogReader& reader, std::uint8_t address) {
  const std::optional<std::uint16_t> listed = reader.PageCount(address);
  if (listed) {
    if (std::optional<std::string> why = ListedPagesRefusal(address, *listed)) {
      return NotSent(address, AtaRequest::ReadLogExt, *why);
    }
  }
  return reader.Read(address, 0, 0);
}

// Device statistics: page 00h's list, then each listed page (those `wanted` accepts), one command a page.
void ReadStatistics(LogReader& reader, drives::AtaReading& reading, bool (*wanted)(std::uint8_t) = nullptr) {
  const std::optional<std::uint16_t> listed = reader.PageCount(kOvixDeviceStatisticsAddress);
  // Only a directory that lists the log says the drive keeps it.
  if (!listed || *listed == 0) {
    reading.Logs.push_back(NotKept(kOvixDeviceStatisticsAddress, AtaRequest::SmartReadLog));
    return;
  }
  if (*listed > MostPagesOf(kOvixDeviceStatisticsAddress)) {
    reading.Logs.push_back(NotSent(kOvixDeviceStatisticsAddress, AtaRequest::ReadLogExt,
                                   *ListedPagesRefusal(kOvixDeviceStatisticsAddress, *listed)));
    return;
  }
  LogRead list = reader.Read(kOvixDeviceStatisticsAddress, 0, 1);
  const bool listRead = list.Succeeded();
  const std::vector<std::uint8_t> listPage = list.Pages;
  reading.Logs.push_back(std::move(list));
  if (!listRead) return;
  const Decoded<std::vector<std::uint8_t>> numbers = DecodeStatisticsPageList(listPage);
  if (!numbers.Ok()) return;
  for (const std::uint8_t number : *numbers.Value) {
    // Pages past the directory's count are not there to read, whatever the list says.
    if (number >= *listed || (wanted != nullptr && !wanted(number))) continue;
    reading.Logs.push_back(reader.Read(kOvixDeviceStatisticsAddress, number, 1));
  }
}

// SCT status, then the temperature history table (the request, then log E1h) and the ERC timers,
// as IDENTIFY says the drive offers them. SCT goes by SMART READ LOG, as it does on every drive.
void ReadSct(drives::OpenDrive& drive, const platform::AtaSector& identify, drives::AtaReading& reading,
             bool statusOnly = false) {
  const std::uint16_t sct = SctWord(identify);
  if ((sct & kSctSupported) == 0) {
    reading.Logs.push_back(NotKept(kOvixSctCommandStatusAddress, AtaRequest::SmartReadLog));
    return;
  }
  const auto logRead = [&](std::uint8_t address) {
    LogRead read;
    read.Address = address;
    read.Via = AtaRequest::SmartReadLog;
    const platform::AtaReply reply = drive.Execute(platform::SmartReadLogCommand(address));
    if (reply.error != platform::DeviceError::None || reply.data.size() < platform::kAtaSectorSize) {
      read.Failure = drives::FailureOf(AtaRequest::SmartReadLog, reply.error == platform::DeviceError::None
                                                                     ? platform::DeviceError::IoDevice
                                                                     : reply.error,
                                       reply.registers.error, reply.refusal);
    } else {
      read.Pages.assign(reply.data.begin(), reply.data.begin() + platform::kAtaSectorSize);
    }
    return read;
  };
  LogRead status = logRead(kOvixSctCommandStatusAddress);
  const bool statusRead = status.Succeeded();
  // While an SCT command runs the drive takes no other.
  const bool busy = statusRead && (status.Pages[14] | status.Pages[15] << 8) == 0xFFFF;
  reading.Logs.push_back(std::move(status));
  if (!statusRead || busy || statusOnly) return;
  if ((sct & kSctDataTables) == 0) {
    reading.Logs.push_back(NotKept(kOvixSctDataTransferAddress, AtaRequest::SmartWriteLog));
  } else {
    const platform::AtaReply request = drive.Execute(platform::SctTemperatureHistoryRequestCommand());
    if (request.error != platform::DeviceError::None) {
      LogRead failed;
      failed.Address = kOvixSctDataTransferAddress;
      failed.Via = AtaRequest::SmartWriteLog;
      failed.Failure = drives::FailureOf(AtaRequest::SmartWriteLog, request.error, request.registers.error, request.refusal);
      reading.Logs.push_back(std::move(failed));
    } else {
      reading.Logs.push_back(logRead(kOvixSctDataTransferAddress));
    }
  }
  if ((sct & kSctErc) != 0) {
    reading.ErcAnswers.push_back(drive.Execute(platform::SctErcGetCommand(false)));
    reading.ErcAnswers.push_back(drive.Execute(platform::SctErcGetCommand(true)));
  }
}

bool DefinedStatisticsPage(std::uint8_t number) { return number >= 0x01 && number <= 0x07; }

}  // namespace

drives::FurtherReads MetricsAtaLogReads() {
  return [](LogReader& reader, drives::OpenDrive& drive, drives::AtaReading& reading) {
    const platform::AtaSector identify = reading.Identify.value_or(platform::AtaSector{});
    LogRead extended = ReadBounded(reader, kOvixExtSelfTestLogAddress);
    const bool haveExtended = extended.Succeeded();
    reading.Logs.push_back(std::move(extended));
    if (!haveExtended) reading.Logs.push_back(reader.Read(kOvixSelfTestLogAddress, 0, 1));
    reading.Logs.push_back(ReadExtendedOnly(reader, kOvixExtErrorLogAddress, MostPagesOf(kOvixExtErrorLogAddress)));
    ReadStatistics(reader, reading, DefinedStatisticsPage);
    ReadSct(drive, identify, reading, true);
  };
}

drives::FurtherReads AllAtaLogReads() {
  return [](LogReader& reader, drives::OpenDrive& drive, drives::AtaReading& reading) {
    const platform::AtaSector identify = reading.Identify.value_or(platform::AtaSector{});
    reading.Logs.push_back(reader.Directory(false));
    reading.Logs.push_back(reader.Directory(true));
    reading.Logs.push_back(ReadExtendedOnly(reader, kOvixExtErrorLogAddress, MostPagesOf(kOvixExtErrorLogAddress)));
    reading.Logs.push_back(reader.Read(kOvixSelfTestLogAddress, 0, 1));
    reading.Logs.push_back(ReadBounded(reader, kOvixExtSelfTestLogAddress));
    const bool selective = reading.Data && ((*reading.Data)[kSelectiveCapabilityOffset] & kSelectiveSelfTest) != 0;
    reading.Logs.push_back(selective ? reader.Read(kOvixSelectiveSelfTestLogAddress, 0, 1)
                                     : NotKept(kOvixSelectiveSelfTestLogAddress, AtaRequest::SmartReadLog));
    ReadSct(drive, identify, reading);
    ReadStatistics(reader, reading);
    reading.Logs.push_back(ReadExtendedOnly(reader, kOvixPhyEventCountersAddress, MostPagesOf(kOvixPhyEventCountersAddress)));
  };
}

}  // namespace ovix::logs
