// Maps SCSI status, transport status, sense data and the returned ATA status to a request's result.
#include "SgCompletion.h"

#include <algorithm>
#include <cerrno>
#include <iterator>

#include "SmartRequest.h"

namespace ovix::platform {
namespace {

constexpr std::uint8_t kScsiGood = 0x00;
constexpr std::uint8_t kScsiCheckCondition = 0x02;
constexpr std::uint16_t kDriverByteMask = 0x0F;  // the rest are the mid-layer's suggestions
constexpr std::uint16_t kDriverSense = 0x08;     // sense data was written: not a failure by itself

constexpr std::uint8_t kAtaStatusError = 0x01;        // ERR
constexpr std::uint8_t kAtaStatusDeviceFault = 0x20;  // DF

struct SenseKeyOutcome {
  std::uint8_t senseKey;
  DWORD error;
  bool ataError;
};

// NO SENSE and RECOVERED ERROR (ASC 00h/1Dh, "ATA pass-through information available") are how the
// translation hands back registers of a command that went well.
constexpr SenseKeyOutcome kSenseKeyOutcomes[] = {
    {kSenseNoSense, ERROR_SUCCESS, false},
    {kSenseRecoveredError, ERROR_SUCCESS, false},
    {kSenseNotReady, ERROR_NOT_READY, false},
    // The translation refused the command block: this device does not take ATA pass-through.
    {kSenseIllegalRequest, ERROR_INVALID_FUNCTION, false},
    {kSenseAbortedCommand, ERROR_IO_DEVICE, true},
};

struct ErrnoError {
  int errnoValue;
  DWORD error;
};

constexpr ErrnoError kErrnoErrors[] = {
    {EPERM, ERROR_ACCESS_DENIED},    {EACCES, ERROR_ACCESS_DENIED}, {ENOENT, ERROR_FILE_NOT_FOUND},
    {ENXIO, ERROR_FILE_NOT_FOUND},   {ENOTTY, ERROR_INVALID_FUNCTION}, {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
};

AtaOutcome Failure(DWORD error) {
  AtaOutcome outcome;
  outcome.error = error;
  return outcome;
}

}  // namespace

AtaOutcome JudgeCompletion(const SgCompletion& completion, bool registersWanted) {
  const std::uint16_t driverByte = completion.driverStatus & kDriverByteMask;
  if (completion.hostStatus != 0 || (driverByte != 0 && driverByte != kDriverSense)) {
    return Failure(ERROR_IO_DEVICE);  // timed out, reset, or the disk is gone
  }
  if (completion.scsiStatus != kScsiGood && completion.scsiStatus != kScsiCheckCondition) {
    return Failure(ERROR_IO_DEVICE);  // busy or reserved: the command never reached the drive
  }

  const SenseData sense = ParseSense(completion.sense);
  if (completion.scsiStatus == kScsiCheckCondition && sense.format == SenseFormat::None) {
    return Failure(ERROR_IO_DEVICE);
  }

  AtaOutcome outcome;
  outcome.registers = sense.registers;
  if (sense.format != SenseFormat::None) {
    const auto known = std::find_if(std::begin(kSenseKeyOutcomes), std::end(kSenseKeyOutcomes),
                                    [&](const SenseKeyOutcome& o) { return o.senseKey == sense.senseKey; });
    outcome.error = known == std::end(kSenseKeyOutcomes) ? ERROR_IO_DEVICE : known->error;
    outcome.ataError = known != std::end(kSenseKeyOutcomes) && known->ataError;
  }
  if (outcome.registers && (outcome.registers->status & (kAtaStatusError | kAtaStatusDeviceFault)) != 0) {
    outcome.error = ERROR_IO_DEVICE;
    outcome.ataError = true;
  }
  if (outcome.ataError) {
    // Fixed sense gives no register we can trust; ABORTED COMMAND is how the translation reports
    // a command the drive aborted, so the error register is taken to hold ABRT.
    outcome.errorRegister = outcome.registers ? outcome.registers->error : kAtaErrorAbort;
  }
  // Without the registers a status request has no answer to give.
  if (outcome.error == ERROR_SUCCESS && registersWanted && !outcome.registers) return Failure(ERROR_IO_DEVICE);
  return outcome;
}

DWORD ErrorFromErrno(int errnoValue) {
  const auto known = std::find_if(std::begin(kErrnoErrors), std::end(kErrnoErrors),
                                  [&](const ErrnoError& e) { return e.errnoValue == errnoValue; });
  return known == std::end(kErrnoErrors) ? ERROR_GEN_FAILURE : known->error;
}

}  // namespace ovix::platform
