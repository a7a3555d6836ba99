// Words for the steps of a read and for the ways it fails.
#include "DriveReading.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace ovix::drives {
namespace {

#ifdef _WIN32
// Decides which resting drives a power policy leaves alone, sorts device errors into failure kinds
// and words a failure for the user. FailureOf fills the fields that DescribeFailure later reads,
// and Kind picks the sentence. Only the Failed kind goes on to the refusal text or the table of
// error texts, so a new error code needs either a kind of its own or a row there.
constexpr const char* kPrivilegeFix = "reading S.M.A.R.T. data needs Administrator rights: run as Administrator";
#else
constexpr const char* kPrivilegeFix = "reading S.M.A.R.T. data needs root or CAP_SYS_RAWIO";
#endif

struct ErrorText {
  platform::DeviceError Error;
  const char* Text;
};

// AccessDenied, NotReady and DriveAborted have no row because FailureOf gives them their own
// kinds. NotFound has one for steps after the open.
constexpr ErrorText kErrorTexts[] = {
    {platform::DeviceError::NotFound, "no such device"},
    {platform::DeviceError::InvalidFunction, "the system cannot send this command to the drive"},
    {platform::DeviceError::NotSupported, "the drive's driver does not take S.M.A.R.T. requests"},
    {platform::DeviceError::InvalidParameter, "invalid request"},
    {platform::DeviceError::IoDevice, "I/O error"},
    {platform::DeviceError::NotEnoughMemory, "out of memory"},
    {platform::DeviceError::GeneralFailure, "device failure"},
};

std::string Hex(std::uint8_t value) {
  // Exactly four characters and the terminator, which holds because the value is one byte.
  char text[5];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

}  // namespace

std::optional<PowerPolicy> ParsePowerPolicy(std::string_view text) {
  if (text == "never") return PowerPolicy::Never;
  if (text == "sleep") return PowerPolicy::Sleep;
  if (text == "standby") return PowerPolicy::Standby;
  if (text == "idle") return PowerPolicy::Idle;
  return std::nullopt;
}

// The policies widen in steps: Sleep skips sleeping and suspended drives, Standby also those in
// standby, Idle also idle ones. With Standby, an idle drive is therefore still read.
bool LeavesAlone(PowerPolicy policy, PowerMode mode) {
  switch (mode) {
    case PowerMode::Sleep:
    case PowerMode::RuntimeSuspended: return policy != PowerPolicy::Never;
    case PowerMode::Standby: return policy == PowerPolicy::Standby || policy == PowerPolicy::Idle;
    case PowerMode::Idle: return policy == PowerPolicy::Idle;
    case PowerMode::Active:
    case PowerMode::Unknown: break;
  }
  return false;
}

ReadFailure FailureOf(AtaRequest step, platform::DeviceError error, std::uint8_t errorRegister, std::string refusal) {
  ReadFailure failure;
  failure.Step = step;
  failure.Error = error;
  failure.Refusal = std::move(refusal);
  switch (error) {
    case platform::DeviceError::NotFound:
      // Only a failed open means that the id no longer leads to a drive; at a later step the same
      // error is an ordinary failure.
      failure.Kind = step == AtaRequest::OpenDevice ? FailureKind::Gone : FailureKind::Failed;
      break;
    case platform::DeviceError::AccessDenied:
      failure.Kind = FailureKind::AccessDenied;
      break;
    case platform::DeviceError::NotReady:
      failure.Kind = FailureKind::NotReady;
      break;
    case platform::DeviceError::DriveAborted:
      failure.Kind = FailureKind::Aborted;
      // Kept for an abort only; for other errors the argument is dropped.
      failure.ErrorRegister = errorRegister;
      break;
    default:
      failure.Kind = FailureKind::Failed;
      break;
  }
  return failure;
}

std::string DescribeFailure(const ReadFailure& failure) {
  const std::string step(platform::StepName(failure.Step));
  switch (failure.Kind) {
    case FailureKind::Gone:
      return "the drive is gone (no drive has this id any more)";
    case FailureKind::AccessDenied:
      return "access denied; " + std::string(kPrivilegeFix);
    case FailureKind::NotReady:
      return step + ": the drive is not ready";
    case FailureKind::Aborted:
      return step + ": the drive aborted the command (error register " + Hex(failure.ErrorRegister) + ")";
    case FailureKind::DriveChanged:
      return "drive changed: the device now holds the drive with serial \"" + failure.FoundSerial + "\"";
    case FailureKind::Failed:
      // A refusal replaces the whole sentence, step name included.
      if (!failure.Refusal.empty()) return failure.Refusal;
      break;
  }
  const auto found = std::find_if(std::begin(kErrorTexts), std::end(kErrorTexts),
                                  [&](const ErrorText& e) { return e.Error == failure.Error; });
  // An error without a row still gets a sentence, while IoDevice gives the step name followed by
  // ": I/O error".
  return step + ": " + (found == std::end(kErrorTexts) ? std::string("device failure") : std::string(found->Text));
}

}  // namespace ovix::drives
