// Reads the error-information and self-test logs and the temperature thresholds through a drive
// set (its observers see every command), and sends the device self-test. Each log's failure is
// its own: the others are read all the same.
#include <algorithm>
#include <cstdio>

#include "NvmeAdminCommands.h"
#include "NvmeLogs.h"
#include "NvmeRecords.h"

namespace ovix::nvme {
namespace {

using platform::DeviceError;
using platform::NvmeAdminKind;
using platform::NvmeAdminRequest;
using platform::NvmeReply;

// One open controller for a handful of commands, closed whatever happens.
class OpenController {
 public:
  // The open can fail without throwing, so callers test Opened() before they send anything.
  OpenController(drives::DriveSet& set, std::size_t index) : set_(set), opened_(set.OpenNvme(index)) {}
  ~OpenController() {
    // Only a device that was opened is closed; every return in the functions below relies on this.
    if (Opened()) set_.Close(opened_.device);
  }
  // A copy would close the same device a second time.
  OpenController(const OpenController&) = delete;
  OpenController& operator=(const OpenController&) = delete;

  bool Opened() const { return opened_.error == DeviceError::None; }
  DeviceError OpenError() const { return opened_.error; }
  // Requires Opened(); it does not check this itself.
  NvmeReply Send(const NvmeAdminRequest& request) { return set_.ExecuteNvme(opened_.device, request); }

 private:
  drives::DriveSet& set_;
  platform::DeviceOpenResult opened_;
};

std::string CommandName(NvmeAdminKind kind) { return std::string(platform::NvmeShapeOf(kind).name); }

// Only an aborted command carries an NVMe status to explain, for example " (status 0x0002: Invalid
// Field in Command)". Denied access gets its own words and other errors show their number.
std::string FailureOf(NvmeAdminKind kind, const NvmeReply& reply) {
  std::string text = "the controller did not answer " + CommandName(kind);
  if (reply.error == DeviceError::DriveAborted) {
    char status[24];
    std::snprintf(status, sizeof status, " (status 0x%04X: ", static_cast<unsigned>(reply.status));
    return text + status + NvmeStatus{reply.status}.Text() + ")";
  }
  if (reply.error == DeviceError::AccessDenied) return text + " (access denied)";
  return text + " (error " + std::to_string(static_cast<int>(reply.error)) + ")";
}

std::string OpenFailure(DeviceError error) {
  return "the controller cannot be opened (error " + std::to_string(static_cast<int>(error)) + ")";
}

// The log type appears only in the result, so callers have to name it.
template <typename Log>
NvmeLogRead<Log> Failed(std::string reason) {
  return {NvmeLogState::Failed, std::nullopt, std::move(reason)};
}

// A decoder's refusal becomes the state Refused and keeps its reason: the command worked, but its
// answer did not hold together.
template <typename Log>
NvmeLogRead<Log> FromDecoded(Decoded<Log> decoded) {
  if (!decoded.Value) return {NvmeLogState::Refused, std::nullopt, std::move(decoded.Refusal)};
  return {NvmeLogState::Read, std::move(decoded.Value), {}};
}

// The log's bytes in parts of at most one transfer, each at its offset; a part shorter than asked
// for refuses the whole log.
std::optional<std::vector<std::uint8_t>> ReadWholeLog(OpenController& controller, NvmeAdminKind log,
                                                      std::uint32_t size, std::string& failure, bool& refused) {
  std::vector<std::uint8_t> bytes;
  // If the limit were 4096 bytes, a log of 9216 would take parts of 4096, 4096 and 1024. A size of
  // 0 sends nothing and gives no bytes.
  for (std::uint32_t offset = 0; offset < size; offset += platform::kNvmeLogTransferLimit) {
    const std::uint32_t length = std::min(size - offset, platform::kNvmeLogTransferLimit);
    NvmeReply reply = controller.Send(platform::NvmeLogRequest(log, offset, length));
    // The parts already read are dropped, since a log cut short could decode as a complete one.
    if (reply.error != DeviceError::None) {
      failure = FailureOf(log, reply);
      return std::nullopt;
    }
    // A longer answer is refused as well: appended, it would shift every later part. The flag
    // tells the caller that the command itself succeeded.
    if (reply.data.size() != length) {
      refused = true;
      failure = "the controller returned " + std::to_string(reply.data.size()) + " bytes of the " +
                std::to_string(length) + " asked for at offset " + std::to_string(offset);
      return std::nullopt;
    }
    bytes.insert(bytes.end(), reply.data.begin(), reply.data.end());
  }
  return bytes;
}

// Joins the two stages: the bytes are read whole, then decoded. Failed means a command failed;
// Refused can come from a part of the wrong length or from the decoder.
template <typename Log>
NvmeLogRead<Log> ReadLog(OpenController& controller, NvmeAdminKind kind, std::uint32_t size,
                         Decoded<Log> (*decode)(std::span<const std::uint8_t>)) {
  std::string failure;
  bool refused = false;
  const auto bytes = ReadWholeLog(controller, kind, size, failure, refused);
  if (!bytes) return {refused ? NvmeLogState::Refused : NvmeLogState::Failed, std::nullopt, failure};
  return FromDecoded(decode(*bytes));
}

// Shared by the read of several logs and the read of this log alone, so both give the same states
// and reasons.
NvmeLogRead<NvmeSelfTestLog> SelfTestLogOf(OpenController& controller) {
  return ReadLog<NvmeSelfTestLog>(controller, NvmeAdminKind::SelfTestLog,
                                  static_cast<std::uint32_t>(platform::kNvmeSelfTestLogSize), DecodeSelfTestLog);
}

// The two thresholds take one command each and are given together or not at all: if the first
// fails, the second is not sent.
NvmeLogRead<NvmeTemperatureThresholds> ThresholdsOf(OpenController& controller) {
  const NvmeReply over = controller.Send(platform::NvmeTemperatureThresholdRequest(platform::kNvmeOverTemperatureSelect));
  if (over.error != DeviceError::None) return Failed<NvmeTemperatureThresholds>(FailureOf(NvmeAdminKind::TemperatureThreshold, over));
  const NvmeReply under =
      controller.Send(platform::NvmeTemperatureThresholdRequest(platform::kNvmeUnderTemperatureSelect));
  if (under.error != DeviceError::None) return Failed<NvmeTemperatureThresholds>(FailureOf(NvmeAdminKind::TemperatureThreshold, under));
  // The values come in the completion's result and not in a data buffer, so there is no length to
  // check.
  return {NvmeLogState::Read, DecodeTemperatureThresholds(over.result, under.result), {}};
}

// Used both as the reason the log is not kept and as the reason a self-test is not sent.
constexpr const char* kNoSelfTest = "the controller has no device self-test, and keeps no self-test log";

}  // namespace

NvmeIdentifyRead ReadNvmeIdentify(drives::DriveSet& set, std::size_t index) {
  NvmeIdentifyRead read;
  OpenController controller(set, index);
  if (!controller.Opened()) {
    read.Failure = OpenFailure(controller.OpenError());
    return read;
  }
  const NvmeReply reply = controller.Send(NvmeAdminRequest::IdentifyController);
  if (reply.error != DeviceError::None) {
    read.Failure = FailureOf(NvmeAdminKind::IdentifyController, reply);
    return read;
  }
  // The length must be exact: a longer answer would be copied past the end of the page, and a
  // shorter one would leave zeros that decode as real fields.
  if (reply.data.size() != platform::kNvmeIdentifySize) {
    read.Failure = "the controller returned " + std::to_string(reply.data.size()) + " bytes of Identify Controller";
    return read;
  }
  IdentifyBytes page{};
  std::copy(reply.data.begin(), reply.data.end(), page.begin());
  read.Identity = DecodeIdentifyController(page);
  // Repeated beside the identity so that callers can pass it straight to ReadNvmeLogs. After a
  // failure it keeps its defaults and Failure says why.
  read.Capabilities = read.Identity->Capabilities;
  return read;
}

NvmeLogs ReadNvmeLogs(drives::DriveSet& set, std::size_t index, const NvmeCapabilities& capabilities,
                      const NvmeLogChoice& choice) {
  NvmeLogs logs;
  // A log the controller does not keep is known from Identify, and costs no command.
  if (choice.SelfTestLog && !capabilities.DeviceSelfTest) logs.SelfTestLog = {NvmeLogState::NotKept, std::nullopt, kNoSelfTest};
  // From here on this stands for the caller's choice, so a self-test log marked NotKept is not
  // overwritten by an open failure.
  const bool selfTestLog = choice.SelfTestLog && capabilities.DeviceSelfTest;
  // With nothing left to ask, the controller is not even opened.
  if (!choice.ErrorLog && !selfTestLog && !choice.Thresholds) return logs;
  OpenController controller(set, index);
  if (!controller.Opened()) {
    const std::string failure = OpenFailure(controller.OpenError());
    // Each log that would have been read gets the same reason; those not chosen stay NotAsked.
    if (choice.ErrorLog) logs.ErrorLog = Failed<NvmeErrorLog>(failure);
    if (selfTestLog) logs.SelfTestLog = Failed<NvmeSelfTestLog>(failure);
    if (choice.Thresholds) logs.Thresholds = Failed<NvmeTemperatureThresholds>(failure);
    return logs;
  }
  if (choice.ErrorLog) {
    // The size follows from what Identify reported: 64 entries of 64 bytes are 4096 bytes.
    const std::uint32_t size = capabilities.ErrorLogEntries * static_cast<std::uint32_t>(platform::kNvmeErrorEntrySize);
    logs.ErrorLog = ReadLog<NvmeErrorLog>(controller, NvmeAdminKind::ErrorLog, size, DecodeErrorLog);
  }
  // The reads share one open controller, and a failure in one does not stop the next.
  if (selfTestLog) logs.SelfTestLog = SelfTestLogOf(controller);
  if (choice.Thresholds) logs.Thresholds = ThresholdsOf(controller);
  return logs;
}

// Asks without looking at the capabilities: a controller that lacks the log shows up as Failed or
// Refused, not as NotKept.
NvmeLogRead<NvmeSelfTestLog> ReadNvmeSelfTestLog(drives::DriveSet& set, std::size_t index) {
  OpenController controller(set, index);
  if (!controller.Opened()) return Failed<NvmeSelfTestLog>(OpenFailure(controller.OpenError()));
  return SelfTestLogOf(controller);
}

NvmeSelfTestStart SendNvmeSelfTest(drives::DriveSet& set, std::size_t index, const NvmeCapabilities& capabilities,
                                   std::uint8_t code) {
  // Decided from the capabilities alone, before the controller is opened, so no command is sent.
  if (!capabilities.DeviceSelfTest) return {NvmeSelfTestOutcome::NotSupported, kNoSelfTest};
  OpenController controller(set, index);
  if (!controller.Opened()) return {NvmeSelfTestOutcome::Failed, OpenFailure(controller.OpenError())};
  const NvmeReply reply = controller.Send(platform::NvmeSelfTestRequest(code));
  if (reply.error != DeviceError::None) {
    return {NvmeSelfTestOutcome::Failed, FailureOf(NvmeAdminKind::DeviceSelfTest, reply)};
  }
  // Sent means the controller accepted the command, not that the test is done. The test runs on in
  // the drive, and ReadNvmeSelfTestLog shows its progress and result.
  return {NvmeSelfTestOutcome::Sent, {}};
}

}  // namespace ovix::nvme
