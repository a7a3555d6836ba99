// ATA behaviour of one simulated drive: the SMART signature, the enabled state, the log address,
// the profile's failing requests, and the answers built from the drive's sectors.
#include "SimulatedDrive.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace ovix::platform {
namespace {

constexpr std::uint8_t kSummaryErrorLog = 0x01;
constexpr std::uint8_t kLogSectorCount = 1;
// LBA mid/high of a SMART command, and of a RETURN STATUS answer: kept, or swapped to say that a
// threshold is exceeded.
constexpr std::uint8_t kSmartSignatureMid = 0x4F;
constexpr std::uint8_t kSmartSignatureHigh = 0xC2;
constexpr std::uint8_t kSmartExceededMid = 0xF4;
constexpr std::uint8_t kSmartExceededHigh = 0x2C;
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

AtaReply Aborted() {
  AtaReply reply;
  reply.error = DeviceError::DriveAborted;
  reply.registers.error = kAtaErrorAbort;
  return reply;
}

}  // namespace

SimulatedDrive::SimulatedDrive(const DriveImage& image)
    : image_(image), smartEnabled_(image.smartEnabled), selfTest_(image.selfTest) {}

AtaReply SimulatedDrive::Serve(const AtaCommand& command) {
  const std::optional<DriveRequest> failWord = FailWordOf(command.request);
  AtaReply reply;
  if ((failWord && image_.Fails(*failWord)) || !Accepts(command) || !CarryOut(command, reply)) return Aborted();
  return reply;
}

bool SimulatedDrive::Accepts(const AtaCommand& command) const {
  switch (command.request) {
    case AtaRequest::Identify:
      return true;
    case AtaRequest::UnknownCommand:
    case AtaRequest::UnknownSmart:
      return false;
    default:
      break;
  }
  if (!CarriesSmartSignature(command.registers)) return false;
  if (command.request == AtaRequest::SmartEnable) return true;
  if (!smartEnabled_) return false;
  if (command.request == AtaRequest::SmartReadLog) {
    return command.registers.lbaLow == kSummaryErrorLog && command.registers.count == kLogSectorCount;
  }
  return true;
}

bool SimulatedDrive::CarryOut(const AtaCommand& command, AtaReply& reply) {
  switch (command.request) {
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
