// ATA behaviour of one simulated drive: the SMART signature, the enabled state, the log address,
// the profile's failing requests, and the answers built from the drive's sectors.
#include "SimulatedDrive.h"

#include "AtaCommands.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace ovix::platform {
namespace {

constexpr std::uint8_t kLogSectorCount = 1;
constexpr std::uint8_t kAtaStatusReadySeekDone = 0x50;  // DRDY | DSC after a command that went well

// Which profile "fail" word names each request; requests without one cannot be made to fail.
struct FailName {
  AtaRequest request;
  DriveRequest failWord;
};

constexpr FailName kFailNames[] = {
    {AtaRequest::Identify, DriveRequest::Identify},
    {AtaRequest::SmartEnable, DriveRequest::Enable},
    {AtaRequest::SmartStatus, DriveRequest::Status},
    {AtaRequest::SmartReadData, DriveRequest::ReadData},
    {AtaRequest::SmartReadThresholds, DriveRequest::ReadThresholds},
    {AtaRequest::SmartReadLog, DriveRequest::ReadLog},
    {AtaRequest::SmartExecuteOffline, DriveRequest::SelfTest},
};

std::optional<DriveRequest> FailWordOf(AtaRequest request) {
  const auto found = std::find_if(std::begin(kFailNames), std::end(kFailNames),
                                  [&](const FailName& f) { return f.request == request; });
  return found == std::end(kFailNames) ? std::nullopt : std::optional(found->failWord);
}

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

SimulatedDrive::SimulatedDrive(const DriveImage& image)
    : image_(image), smartEnabled_(image.smartEnabled), selfTest_(image.selfTest), powerMode_(image.powerMode) {}

AtaReply SimulatedDrive::Serve(const AtaCommand& command) {
  const AtaRequest request = ClassifyAtaCommand(command.registers);
  if (request == AtaRequest::CheckPowerMode) {
    // A sleeping drive answers nothing until a reset; the others say their mode and stay in it.
    if (powerMode_ == PowerMode::Sleep) return AtaReply{DeviceError::NotReady, {}, {}};
  } else if (powerMode_ == PowerMode::Standby || powerMode_ == PowerMode::Sleep) {
    // Every other command reaches the media or the SMART data, which spins the drive up.
    ++wakeUps_;
    powerMode_ = PowerMode::Active;
  } else {
    powerMode_ = PowerMode::Active;
  }
  const std::optional<DriveRequest> failWord = FailWordOf(request);
  AtaReply reply;
  if ((failWord && image_.Fails(*failWord)) || !Accepts(request, command) || !CarryOut(request, command, reply)) {
    return Aborted();
  }
  return reply;
}

bool SimulatedDrive::Accepts(AtaRequest request, const AtaCommand& command) const {
  switch (request) {
    case AtaRequest::CheckPowerMode:
    case AtaRequest::Identify:
      return true;
    case AtaRequest::UnknownCommand:
    case AtaRequest::UnknownSmart:
      return false;
    default:
      break;
  }
  if (!CarriesSmartSignature(command.registers)) return false;
  if (request == AtaRequest::SmartEnable) return true;
  if (!smartEnabled_) return false;
  if (request == AtaRequest::SmartReadLog) {
    return command.registers.lbaLow == kSummaryErrorLogAddress && command.registers.count == kLogSectorCount;
  }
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
      reply.sector = image_.identify;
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
      selfTest_.AdvanceBeforeRead(image_.data);
      reply.sector = image_.data;
      return true;
    case AtaRequest::SmartReadThresholds:
      reply.sector = image_.thresholds;
      return true;
    case AtaRequest::SmartReadLog:
      reply.sector = image_.errorLog;
      return true;
    case AtaRequest::SmartExecuteOffline:
      return selfTest_.Execute(command.registers.lbaLow, image_.data);
    case AtaRequest::UnknownSmart:
    case AtaRequest::UnknownCommand:
      break;
  }
  return false;
}

}  // namespace ovix::platform
