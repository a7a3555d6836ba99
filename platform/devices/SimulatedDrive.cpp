// ATA behaviour of one simulated drive: the SMART signature, the enabled state, the logs it holds by
// address, the profile's failing requests, and the answers built from the drive's sectors.
#include "SimulatedDrive.h"

#include "AtaCommands.h"
#include "OvixAtaLogRecords.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>

namespace ovix::platform {
namespace {

// Answers ATA commands for one drive from its own copy of the image. Serve classifies the
// registers, updates the power mode, then lets the profile, Accepts and CarryOut refuse in that
// order; a refusal by one of them becomes the same aborted reply. CarryOut copies whole sectors,
// fills registers, or hands over to the self-test, ReadLog or Sct. State carries over between
// commands: SMART enabled or not, the self-test status in the data sector, the SCT status page,
// and whether the SCT data table was requested.
constexpr std::uint8_t kLogDirectoryAddress = 0x00;
constexpr std::uint8_t kLogDirectoryVersion = 0x01;
constexpr std::uint8_t kAtaStatusReadySeekDone = 0x50;  // DRDY | DSC after a command that went well

bool CarriesSmartSignature(const AtaTaskFile& registers) {
  return registers.lbaMid == kSmartSignatureMid && registers.lbaHigh == kSmartSignatureHigh;
}

std::uint8_t PowerModeCount(PowerMode mode) {
  switch (mode) {
    case PowerMode::Standby:
      return kPowerModeStandby;
    case PowerMode::Idle:
      return kPowerModeIdle;
    default:
      break;
  }
  return kPowerModeActiveOrIdle;
}

AtaReply Aborted() {
  AtaReply reply;
  reply.error = DeviceError::DriveAborted;
  reply.registers.error = kAtaErrorAbort;
  return reply;
}

}  // namespace

// The enabled state and the power mode are held apart from the image because commands change them,
// while image_.powerMode must keep the profile's value for Closed to return to.
SimulatedDrive::SimulatedDrive(const DriveImage& image)
    : image_(image), smartEnabled_(image.smartEnabled), selfTest_(image.selfTest), powerMode_(image.powerMode) {}

AtaReply SimulatedDrive::Serve(const AtaCommand& command) {
  const AtaRequest request = ClassifyAtaCommand(command.registers);
  if (request == AtaRequest::CheckPowerMode) {
    // A sleeping drive answers nothing until a reset; the others say their mode and stay in it.
    if (powerMode_ == PowerMode::Sleep) return AtaReply{DeviceError::NotReady, {}, {}, {}, {}};
  } else if (powerMode_ == PowerMode::Standby || powerMode_ == PowerMode::Sleep) {
    // Every other command reaches the media or the SMART data, which spins the drive up.
    ++wakeUps_;
    powerMode_ = PowerMode::Active;
  } else {
    powerMode_ = PowerMode::Active;
  }
  AtaReply reply;
  // The order matters: a request the profile fails never reaches CarryOut, so it cannot enable
  // SMART or start a self-test, though it may already have changed the power mode above.
  if (image_.Fails(request) || !Accepts(request, command) || !CarryOut(request, command, reply)) {
    return Aborted();
  }
  return reply;
}

bool SimulatedDrive::Accepts(AtaRequest request, const AtaCommand& command) const {
  switch (request) {
    case AtaRequest::CheckPowerMode:
    case AtaRequest::Identify:
    case AtaRequest::ReadLogExt:
      return true;
    case AtaRequest::OpenDevice:
    case AtaRequest::UnknownCommand:
    case AtaRequest::UnknownSmart:
      return false;
    default:
      break;
  }
  if (!CarriesSmartSignature(command.registers)) return false;
  // Enabling is let through before the enabled check, otherwise a drive with SMART off could never
  // be turned on; it still needs the signature.
  if (request == AtaRequest::SmartEnable) return true;
  if (!smartEnabled_) return false;
  return true;
}

bool SimulatedDrive::CarryOut(AtaRequest request, const AtaCommand& command, AtaReply& reply) {
  switch (request) {
    case AtaRequest::CheckPowerMode:
      reply.registers.count = PowerModeCount(powerMode_);
      reply.registers.device = command.registers.device;
      reply.registers.status = kAtaStatusReadySeekDone;
      return true;
    case AtaRequest::Identify:
      reply.SetSector(image_.identify);
      return true;
    case AtaRequest::SmartEnable:
      smartEnabled_ = true;
      return true;
    case AtaRequest::SmartStatus:
      reply.registers.lbaMid = image_.statusFailing ? kSmartExceededMid : kSmartSignatureMid;
      reply.registers.lbaHigh = image_.statusFailing ? kSmartExceededHigh : kSmartSignatureHigh;
      reply.registers.device = command.registers.device;
      reply.registers.status = kAtaStatusReadySeekDone;
      return true;
    case AtaRequest::SmartReadData:
      // The test moves on first, so the sector copied next already shows the new progress or
      // result.
      selfTest_.AdvanceBeforeRead(image_.data);
      reply.SetSector(image_.data);
      return true;
    case AtaRequest::SmartReadThresholds:
      reply.SetSector(image_.thresholds);
      return true;
    case AtaRequest::SmartReadLog:
      return ReadLog(command.registers.lbaLow, 0, command.sectors, false, reply);
    case AtaRequest::ReadLogExt:
      // The page number is 16 bits wide, its low byte in lbaMid and its high byte in the
      // high-order lbaMid: 0x01 and 0x02 give page 0x0201, or 513.
      return ReadLog(command.registers.lbaLow,
                     static_cast<std::uint16_t>(command.registers.lbaMid | command.high.lbaMid << 8), command.sectors,
                     true, reply);
    case AtaRequest::SmartExecuteOffline:
      return selfTest_.Execute(command.registers.lbaLow, image_.data);
    case AtaRequest::SmartWriteLog:
      return Sct(command, reply);
    case AtaRequest::OpenDevice:
    case AtaRequest::UnknownSmart:
    case AtaRequest::UnknownCommand:
      break;
  }
  return false;
}

// The summary error log answers one page of SMART READ LOG, as every simulated drive always has;
// the logs the profile holds answer either command, each page that exists; the directories list
// what the drive holds. Anything else is aborted.
bool SimulatedDrive::ReadLog(std::uint8_t address, std::uint16_t firstPage, std::uint16_t pages, bool extended,
                             AtaReply& reply) const {
  std::vector<std::uint8_t> log;
  // Tested before the held logs, so SMART READ LOG gets the image's error log even when the
  // profile also holds one at this address; READ LOG EXT falls through to the held logs.
  if (address == kSummaryErrorLogAddress && !extended) {
    log.assign(image_.errorLog.begin(), image_.errorLog.end());
  } else if (address == kOvixSctDataTransferAddress && !sctTableRequested_) {
    return false;  // nothing to transfer before the data-table request
  } else if (const auto held = image_.logs.find(address); held != image_.logs.end()) {
    log = held->second;
  } else if (address == kLogDirectoryAddress && !image_.logs.empty()) {
    log = Directory(extended);
  } else {
    return false;
  }
  const std::size_t end = (static_cast<std::size_t>(firstPage) + pages) * kAtaSectorSize;
  // A read is answered whole or not at all: first page 1 with two pages needs a log of at least
  // three sectors.
  if (pages == 0 || end > log.size()) return false;
  reply.data.assign(log.begin() + static_cast<std::ptrdiff_t>(firstPage * kAtaSectorSize),
                    log.begin() + static_cast<std::ptrdiff_t>(end));
  return true;
}

bool SimulatedDrive::Sct(const AtaCommand& command, AtaReply& reply) {
  constexpr std::uint16_t kErc = 3;
  constexpr std::uint16_t kDataTable = 5;
  const auto status = image_.logs.find(kOvixSctCommandStatusAddress);
  if (status == image_.logs.end() || command.data.size() < sizeof(OvixSctCommand)) return false;
  OvixSctCommand sct;
  std::memcpy(&sct, command.data.data(), sizeof sct);
  if (sct.Action == kDataTable) {
    if (image_.logs.count(kOvixSctDataTransferAddress) == 0) return false;
    sctTableRequested_ = true;
  } else if (sct.Action == kErc) {
    const std::optional<std::uint16_t> timer = sct.Selection == 2 ? image_.ercWriteTimer : image_.ercReadTimer;
    if (!timer) return false;
    // The timer goes back split over two registers: 300 is 0x012C, so count gets 0x2C and lbaLow
    // 0x01.
    reply.registers.count = static_cast<std::uint8_t>(*timer & 0xFF);
    reply.registers.lbaLow = static_cast<std::uint8_t>(*timer >> 8);
  } else {
    return false;
  }
  // SCT status says what the last SCT command was, and that it ended well.
  OvixSctStatus record;
  // Reading the record, changing three fields and writing it back keeps the rest of the status
  // page; a refused command returns earlier and leaves the page as it was.
  std::memcpy(&record, status->second.data(), sizeof record);
  record.ExtendedStatus = 0;
  record.Action = sct.Action;
  record.Function = sct.Function;
  std::memcpy(status->second.data(), &record, sizeof record);
  reply.registers.status = kAtaStatusReadySeekDone;
  return true;
}

std::vector<std::uint8_t> SimulatedDrive::Directory(bool extended) const {
  std::vector<std::uint8_t> directory(kAtaSectorSize, 0);
  directory[0] = kLogDirectoryVersion;
  const auto list = [&](std::uint8_t address, std::size_t pages) {
    // Each address has a two-byte entry, low byte first: log 0x30 uses bytes 0x60 and 0x61. The
    // SMART READ LOG form writes only the low byte.
    directory[2 * address] = static_cast<std::uint8_t>(pages & 0xFF);
    if (extended) directory[2 * address + 1] = static_cast<std::uint8_t>(pages >> 8);
  };
  // ReadLog serves the image's error log to SMART READ LOG only, so only that command's directory
  // adds this entry.
  if (!extended) list(kSummaryErrorLogAddress, 1);
  for (const auto& [address, pages] : image_.logs) list(address, pages.size() / kAtaSectorSize);
  return directory;
}

}  // namespace ovix::platform
