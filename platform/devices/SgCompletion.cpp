// Maps SCSI status, transport status, sense data and the returned ATA status to a request's result.
#include "SgCompletion.h"

#include <algorithm>
#include <cerrno>
#include <iterator>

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
  DeviceError error;
};

// NO SENSE and RECOVERED ERROR (ASC 00h/1Dh, "ATA pass-through information available") are how the
// translation hands back registers of a command that went well.
constexpr SenseKeyOutcome kSenseKeyOutcomes[] = {
    {kSenseNoSense, DeviceError::None},
    {kSenseRecoveredError, DeviceError::None},
    {kSenseNotReady, DeviceError::NotReady},
    // The translation refused the command block: this device does not take ATA pass-through.
    {kSenseIllegalRequest, DeviceError::InvalidFunction},
    {kSenseAbortedCommand, DeviceError::DriveAborted},
};

struct ErrnoError {
  int errnoValue;
  DeviceError error;
};

constexpr ErrnoError kErrnoErrors[] = {
    {EPERM, DeviceError::AccessDenied}, {EACCES, DeviceError::AccessDenied},
    {ENOENT, DeviceError::NotFound},     {ENXIO, DeviceError::NotFound},
    {ENOTTY, DeviceError::InvalidFunction}, {ENOMEM, DeviceError::NotEnoughMemory},
};

AtaOutcome Failure(DeviceError error) {
  AtaOutcome outcome;
  outcome.error = error;
  return outcome;
}

}  // namespace

AtaOutcome JudgeCompletion(const SgCompletion& completion, bool registersWanted) {
  const std::uint16_t driverByte = completion.driverStatus & kDriverByteMask;
  if (completion.hostStatus != 0 || (driverByte != 0 && driverByte != kDriverSense)) {
    return Failure(DeviceError::IoDevice);  // timed out, reset, or the disk is gone
  }
  if (completion.scsiStatus != kScsiGood && completion.scsiStatus != kScsiCheckCondition) {
    return Failure(DeviceError::IoDevice);  // busy or reserved: the command never reached the drive
  }

  const SenseData sense = ParseSense(completion.sense);
  if (completion.scsiStatus == kScsiCheckCondition && sense.format == SenseFormat::None) {
    return Failure(DeviceError::IoDevice);
  }

  AtaOutcome outcome;
  outcome.registers = sense.registers;
  outcome.high = sense.high.value_or(AtaHighBytes{});
  if (sense.format != SenseFormat::None) {
    const auto known = std::find_if(std::begin(kSenseKeyOutcomes), std::end(kSenseKeyOutcomes),
                                    [&](const SenseKeyOutcome& o) { return o.senseKey == sense.senseKey; });
    outcome.error = known == std::end(kSenseKeyOutcomes) ? DeviceError::IoDevice : known->error;
  }
  if (outcome.registers && (outcome.registers->status & (kAtaStatusError | kAtaStatusDeviceFault)) != 0) {
    outcome.error = DeviceError::DriveAborted;
  }
  if (outcome.error == DeviceError::DriveAborted) {
    // Without registers in the sense, ABORTED COMMAND is how the translation reports a command the
    // drive aborted, so the error register is taken to hold ABRT.
    outcome.errorRegister = outcome.registers ? outcome.registers->error : kAtaErrorAbort;
  }
  // Without the registers, or without the LBA mid and high that carry it, a status request has no
  // answer to give.
  if (outcome.error == DeviceError::None && registersWanted && (!outcome.registers || sense.lbaMidHighMissing)) {
    return Failure(DeviceError::IoDevice);
  }
  return outcome;
}

DeviceError ErrorFromErrno(int errnoValue) {
  const auto known = std::find_if(std::begin(kErrnoErrors), std::end(kErrnoErrors),
                                  [&](const ErrnoError& e) { return e.errnoValue == errnoValue; });
  return known == std::end(kErrnoErrors) ? DeviceError::GeneralFailure : known->error;
}

}  // namespace ovix::platform
