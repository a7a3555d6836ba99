// ATA behaviour of one simulated drive: the SMART signature, the enabled state, the log address,
// the profile's failing requests, and the answers built from the drive's sectors.
#include "SimulatedDrive.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace ovix::platform {
namespace {

constexpr BYTE kSummaryErrorLog = 0x01;
constexpr BYTE kLogSectorCount = 1;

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

bool CarriesSmartSignature(const IDEREGS& registers) {
  return registers.bCylLowReg == SMART_CYL_LOW && registers.bCylHighReg == SMART_CYL_HI;
}

}  // namespace

SimulatedDrive::SimulatedDrive(const DriveImage& image)
    : image_(image), smartEnabled_(image.smartEnabled), selfTest_(image.selfTest) {}

DWORD SimulatedDrive::Serve(const SmartRequest& request, BYTE* out, DWORD& bytesReturned) {
  const std::optional<DriveRequest> failWord = FailWordOf(request.request);
  if ((failWord && image_.Fails(*failWord)) || !Accepts(request) || !CarryOut(request, out, bytesReturned)) {
    bytesReturned = AnswerAborted(out);
    return ERROR_IO_DEVICE;
  }
  return ERROR_SUCCESS;
}

bool SimulatedDrive::Accepts(const SmartRequest& request) const {
  switch (request.request) {
    case AtaRequest::Identify:
      return true;
    case AtaRequest::UnknownCommand:
    case AtaRequest::UnknownSmart:
      return false;
    default:
      break;
  }
  if (!CarriesSmartSignature(request.registers)) return false;
  if (request.request == AtaRequest::SmartEnable) return true;
  if (!smartEnabled_) return false;
  if (request.request == AtaRequest::SmartReadLog) {
    return request.registers.bSectorNumberReg == kSummaryErrorLog &&
           request.registers.bSectorCountReg == kLogSectorCount;
  }
  return true;
}

bool SimulatedDrive::CarryOut(const SmartRequest& request, BYTE* out, DWORD& bytesReturned) {
  switch (request.request) {
    case AtaRequest::Identify:
      bytesReturned = AnswerSector(out, image_.identify);
      return true;
    case AtaRequest::SmartEnable:
      smartEnabled_ = true;
      bytesReturned = AnswerNoData(out);
      return true;
    case AtaRequest::SmartStatus: {
      IDEREGS answer{};
      answer.bCylLowReg = image_.statusFailing ? SMART_CYL_LOW_EXCEEDED : SMART_CYL_LOW;
      answer.bCylHighReg = image_.statusFailing ? SMART_CYL_HI_EXCEEDED : SMART_CYL_HI;
      answer.bDriveHeadReg = request.registers.bDriveHeadReg;
      answer.bCommandReg = kAtaStatusReadySeekDone;
      bytesReturned = AnswerRegisters(out, answer);
      return true;
    }
    case AtaRequest::SmartReadData:
      selfTest_.AdvanceBeforeRead(image_.data);
      bytesReturned = AnswerSector(out, image_.data);
      return true;
    case AtaRequest::SmartReadThresholds:
      bytesReturned = AnswerSector(out, image_.thresholds);
      return true;
    case AtaRequest::SmartReadLog:
      bytesReturned = AnswerSector(out, image_.errorLog);
      return true;
    case AtaRequest::SmartExecuteOffline:
      if (!selfTest_.Execute(request.registers.bSectorNumberReg, image_.data)) return false;
      bytesReturned = AnswerNoData(out);
      return true;
    case AtaRequest::UnknownSmart:
    case AtaRequest::UnknownCommand:
      break;
  }
  return false;
}

}  // namespace ovix::platform
