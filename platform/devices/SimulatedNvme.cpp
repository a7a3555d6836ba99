// The admin commands a simulated NVMe controller serves, the ones its profile makes fail, and its
// device self-test: a started test shows in the self-test log for the script's reads, then leaves
// its result at the head of the log.
#include "SimulatedNvme.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "NvmeAdminCommands.h"

namespace ovix::platform {
namespace {

// Status fields without the phase tag: the type in bits 8-10, the code in 0-7.
constexpr std::uint16_t kInvalidOpcode = 0x0001;
constexpr std::uint16_t kInvalidFieldInCommand = 0x0002;
// 0x0109 splits into type 1 and code 0x09; the two statuses above have type 0.
constexpr std::uint16_t kInvalidLogPage = 0x0109;
constexpr std::uint16_t kSelfTestInProgress = 0x011D;

constexpr std::uint8_t kResultAbortedByCommand = 0x1;
constexpr std::uint8_t kOverThreshold = 0;
constexpr std::uint8_t kUnderThreshold = 1;

struct KindRequest {
  NvmeAdminKind kind;
  NvmeProfileRequest request;
};
constexpr KindRequest kProfileRequests[] = {
    {NvmeAdminKind::IdentifyController, NvmeProfileRequest::Identify},
    {NvmeAdminKind::HealthLog, NvmeProfileRequest::HealthLog},
    {NvmeAdminKind::ErrorLog, NvmeProfileRequest::ErrorLog},
    {NvmeAdminKind::SelfTestLog, NvmeProfileRequest::SelfTestLog},
    {NvmeAdminKind::TemperatureThreshold, NvmeProfileRequest::Features},
    {NvmeAdminKind::DeviceSelfTest, NvmeProfileRequest::SelfTest},
};

// A kind missing from the table is treated as Identify, so it fails when the profile makes
// Identify fail.
NvmeProfileRequest ProfileRequestOf(NvmeAdminKind kind) {
  for (const KindRequest& entry : kProfileRequests) {
    if (entry.kind == kind) return entry.request;
  }
  return NvmeProfileRequest::Identify;
}

NvmeReply Refused(std::uint16_t status) { return NvmeReply{DeviceError::DriveAborted, status, {}}; }

std::string TrimmedText(const char* field, std::size_t length) {
  std::string text(field, length);
  // The explicit length 2 keeps the NUL in the set, since a plain literal would end at it. Fields
  // padded with blanks or NULs are both trimmed, and one holding nothing else gives an empty
  // string.
  const std::size_t end = text.find_last_not_of(std::string(" \0", 2));
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

}  // namespace

NvmeControllerInfo SimulatedNvme::Info() const {
  const auto identify = NvmeRecordFrom<NvmeIdentifyControllerRecord>(image_.identify);
  return {"", TrimmedText(identify.Model, sizeof identify.Model), TrimmedText(identify.Serial, sizeof identify.Serial),
          TrimmedText(identify.Firmware, sizeof identify.Firmware)};
}

NvmeReply SimulatedNvme::Serve(const NvmeAdminRequest& request) {
  // Checked before anything else so that a failing request changes no state: a self-test log read
  // the profile refuses does not move a running test on.
  if (image_.Fails(ProfileRequestOf(request.kind))) return Refused(kInvalidFieldInCommand);
  switch (request.kind) {
    case NvmeAdminKind::IdentifyController:
      return ServeLog(request, image_.identify.data(), image_.identify.size());
    case NvmeAdminKind::HealthLog:
      return ServeLog(request, image_.healthLog.data(), image_.healthLog.size());
    case NvmeAdminKind::ErrorLog:
      return ServeLog(request, image_.errorLog.data(), image_.errorLog.size());
    case NvmeAdminKind::SelfTestLog:
      // AdvanceSelfTest reads the script's fields without checking that there is a script, and
      // relies on this refusal.
      if (!image_.selfTest) return Refused(kInvalidLogPage);
      AdvanceSelfTest();
      return ServeLog(request, image_.selfTestLog.data(), image_.selfTestLog.size());
    case NvmeAdminKind::TemperatureThreshold:
      return ServeThreshold(request);
    case NvmeAdminKind::DeviceSelfTest:
      return ServeSelfTest(request);
  }
  return Refused(kInvalidOpcode);
}

// Past the log's end a controller returns zeros; an offset past it is a field it refuses.
NvmeReply SimulatedNvme::ServeLog(const NvmeAdminRequest& request, const std::uint8_t* log, std::size_t size) const {
  const std::uint32_t length = NvmeTransferLength(request);
  // Requiring the offset to be below size also keeps the subtraction below from wrapping. A
  // transfer must be a nonzero multiple of four bytes.
  if (request.offset >= size || length == 0 || length % 4 != 0) return Refused(kInvalidFieldInCommand);
  NvmeReply reply;
  reply.data.assign(length, 0);
  // Reading 512 bytes at offset 256 of a 512-byte log copies 256 bytes and leaves the other 256
  // zero.
  const std::size_t available = std::min<std::size_t>(length, size - request.offset);
  std::memcpy(reply.data.data(), log + request.offset, available);
  return reply;
}

NvmeReply SimulatedNvme::ServeThreshold(const NvmeAdminRequest& request) const {
  // The sensor is in bits 16-19 and the threshold type in bits 20-21: argument 0x00100000 asks for
  // sensor 0 and type 1, the under-temperature threshold.
  const std::uint32_t sensor = (request.argument >> 16) & 0xF;
  const std::uint32_t type = (request.argument >> 20) & 0x3;
  if (sensor != 0 || (type != kOverThreshold && type != kUnderThreshold)) return Refused(kInvalidFieldInCommand);
  NvmeReply reply;
  reply.result = type == kOverThreshold ? image_.overTemperatureKelvin : image_.underTemperatureKelvin;
  return reply;
}

NvmeReply SimulatedNvme::ServeSelfTest(const NvmeAdminRequest& request) {
  if (!image_.selfTest) return Refused(kInvalidOpcode);
  const std::uint8_t code = static_cast<std::uint8_t>(request.argument & 0xF);
  if (code == kNvmeSelfTestAbort) {
    // An abort with no test running succeeds and adds no log entry.
    if (runningCode_ != 0) FinishSelfTest(kResultAbortedByCommand);
    return {};
  }
  if (code != kNvmeSelfTestShort && code != kNvmeSelfTestExtended) return Refused(kInvalidFieldInCommand);
  if (runningCode_ != 0) return Refused(kSelfTestInProgress);
  runningCode_ = code;
  readsShown_ = 0;
  image_.selfTestLog[offsetof(NvmeSelfTestLogRecord, CurrentOperation)] = code;
  image_.selfTestLog[offsetof(NvmeSelfTestLogRecord, CurrentCompletion)] = 0;
  // A script of zero reads ends at once, so AdvanceSelfTest never divides by zero.
  if (image_.selfTest->reads == 0) FinishSelfTest(image_.selfTest->result);
  return {};
}

void SimulatedNvme::AdvanceSelfTest() {
  if (runningCode_ == 0) return;
  if (readsShown_ == image_.selfTest->reads) {
    FinishSelfTest(image_.selfTest->result);
    return;
  }
  // With four scripted reads the log shows 0, 25, 50 and 75 percent, and the fifth read finds the
  // result.
  image_.selfTestLog[offsetof(NvmeSelfTestLogRecord, CurrentCompletion)] =
      static_cast<std::uint8_t>(readsShown_ * 100 / image_.selfTest->reads);
  ++readsShown_;
}

// The newest result goes first and the oldest of the 20 drops off, with the hours the health log shows.
void SimulatedNvme::FinishSelfTest(std::uint8_t result) {
  auto log = NvmeRecordFrom<NvmeSelfTestLogRecord>(image_.selfTestLog);
  // The ranges overlap and move towards the end, so the copy must run backwards or the first entry
  // would overwrite the rest.
  std::copy_backward(log.Results, log.Results + kNvmeSelfTestResults - 1, log.Results + kNvmeSelfTestResults);
  NvmeSelfTestResultRecord entry{};
  // The code goes in the high four bits and the result in the low four: code 2 with result 1 gives
  // 0x21. The running code must still be set here, which is why it is cleared last.
  entry.CodeAndResult = static_cast<std::uint8_t>(runningCode_ << 4 | result);
  entry.PowerOnHours = NvmeRecordFrom<NvmeHealthLogRecord>(image_.healthLog).PowerOnHours.Low;
  log.Results[0] = entry;
  log.CurrentOperation = 0;
  log.CurrentCompletion = 0;
  image_.selfTestLog = NvmePageFrom<kNvmeSelfTestLogSize>(log);
  runningCode_ = 0;
}

}  // namespace ovix::platform
