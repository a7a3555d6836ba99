// Decodes the error-information and self-test logs through their records, refusing a log whose
// shape or fields are out of range, and the temperature thresholds from Get Features' answers.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "NvmeLogs.h"
#include "NvmeRecords.h"

namespace ovix::nvme {
namespace {

// The key holds the type above the code's eight bits: type 2 with code 81h is 0x281.
// NvmeStatus::Text builds its key the same way.
struct StatusName {
  std::uint16_t typeAndCode;
  std::string_view text;
};

// The statuses an error entry most often holds: generic (type 0), command specific (1) and media (2).
constexpr StatusName kStatusNames[] = {
    {0x000, "Successful Completion"},
    {0x001, "Invalid Command Opcode"},
    {0x002, "Invalid Field in Command"},
    {0x003, "Command ID Conflict"},
    {0x004, "Data Transfer Error"},
    {0x005, "Commands Aborted due to Power Loss Notification"},
    {0x006, "Internal Error"},
    {0x007, "Command Abort Requested"},
    {0x008, "Command Aborted due to SQ Deletion"},
    {0x00B, "Invalid Namespace or Format"},
    {0x00D, "Invalid SGL Segment Descriptor"},
    {0x080, "LBA Out of Range"},
    {0x081, "Capacity Exceeded"},
    {0x082, "Namespace Not Ready"},
    {0x101, "Invalid Queue Identifier"},
    {0x102, "Invalid Queue Size"},
    {0x106, "Invalid Firmware Slot"},
    {0x109, "Invalid Log Page"},
    {0x10D, "Feature Not Changeable"},
    {0x11D, "Device Self-test in Progress"},
    {0x280, "Write Fault"},
    {0x281, "Unrecovered Read Error"},
    {0x282, "End-to-end Guard Check Error"},
    {0x283, "End-to-end Application Tag Check Error"},
    {0x284, "End-to-end Reference Tag Check Error"},
    {0x285, "Compare Failure"},
    {0x286, "Access Denied"},
    {0x287, "Deallocated or Unwritten Logical Block"},
};

// Indexed by the result code, so the order is fixed. The length is also the limit
// DecodeSelfTestLog accepts: a text added here makes one more code valid.
constexpr std::string_view kResultTexts[] = {
    "Completed without error",
    "Aborted by a Device Self-test command",
    "Aborted by a controller reset",
    "Aborted: a namespace was removed",
    "Aborted by a Format NVM command",
    "Fatal or unknown test error",
    "Completed with a failed segment (which is not known)",
    "Completed with one or more failed segments",
    "Aborted for an unknown reason",
    "Aborted by a sanitize operation",
};
// Marks an entry that holds no test. It lies past the texts above, so it must be tested before the
// range check or an unused entry would refuse the log.
constexpr std::uint8_t kUnusedResult = 0xF;
constexpr std::uint8_t kMostPercent = 100;

// Bits of a result's ValidInfo; each says whether one optional field of ResultFrom may be taken.
constexpr std::uint8_t kValidNsid = 0x01;
constexpr std::uint8_t kValidLba = 0x02;
constexpr std::uint8_t kValidStatusCodeType = 0x04;
constexpr std::uint8_t kValidStatusCode = 0x08;

// None is not in the list: a stored result with code 0 is refused, while the running test's code
// may be 0 and its caller tests for that first.
bool KnownTestCode(std::uint8_t code) {
  return code == static_cast<std::uint8_t>(NvmeSelfTestCode::Short) ||
         code == static_cast<std::uint8_t>(NvmeSelfTestCode::Extended) ||
         code == static_cast<std::uint8_t>(NvmeSelfTestCode::VendorSpecific);
}

// Upper case without padding, so 14 gives "Eh". Eight digits, the h and the terminator fit in the
// buffer.
std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "%Xh", value);
  return text;
}

NvmeErrorEntry EntryFrom(const platform::NvmeErrorEntryRecord& record) {
  NvmeErrorEntry entry;
  entry.ErrorCount = record.ErrorCount;
  entry.SubmissionQueueId = record.SubmissionQueueId;
  entry.CommandId = record.CommandId;
  // Bit 0 of the raw field is the phase tag and is shifted out, since NvmeStatus counts its bits
  // without it. A raw 0x4005 becomes 0x2002: More set, type 0, code 2, "Invalid Field in Command".
  entry.Status.Field = static_cast<std::uint16_t>(record.StatusField >> 1);
  entry.PhaseTag = (record.StatusField & 1) != 0;
  entry.ParameterErrorLocation = record.ParameterErrorLocation;
  entry.Lba = record.Lba;
  entry.Nsid = record.Nsid;
  entry.VendorSpecificPage = record.VendorSpecificPage;
  entry.TransportType = record.TransportType;
  entry.CommandSpecific = record.CommandSpecific;
  entry.TransportSpecific = record.TransportSpecific;
  return entry;
}

NvmeSelfTestResult ResultFrom(const platform::NvmeSelfTestResultRecord& record) {
  NvmeSelfTestResult result;
  // One byte holds both: 0x17 is test code 1 (short) in the high half and result 7 in the low
  // half.
  result.Code = static_cast<std::uint8_t>(record.CodeAndResult >> 4);
  result.Result = static_cast<std::uint8_t>(record.CodeAndResult & 0xF);
  result.Segment = record.SegmentNumber;
  result.ValidInfo = record.ValidInfo;
  result.PowerOnHours = record.PowerOnHours;
  // Fields the controller did not mark valid hold nothing worth showing. (Copied out first: a
  // packed field cannot bind to the reference the assignment takes.)
  const std::uint32_t nsid = record.Nsid;
  const std::uint64_t lba = record.FailingLba;
  // An absent optional means "not reported", which differs from a reported 0: LBA 0 is a real
  // address.
  if (record.ValidInfo & kValidNsid) result.Nsid = nsid;
  if (record.ValidInfo & kValidLba) result.FailingLba = lba;
  // The type is three bits wide; the rest of the byte is dropped.
  if (record.ValidInfo & kValidStatusCodeType) result.StatusCodeType = static_cast<std::uint8_t>(record.StatusCodeType & 0x7);
  if (record.ValidInfo & kValidStatusCode) result.StatusCode = record.StatusCode;
  return result;
}

}  // namespace

std::string NvmeStatus::Text() const {
  // Uses the type and code alone, so More and DoNotRetry do not hinder the match: a Field of
  // 0x4281 gives key 0x281, "Unrecovered Read Error".
  const std::uint16_t key = static_cast<std::uint16_t>(Type() << 8 | Code());
  for (const StatusName& name : kStatusNames) {
    if (name.typeAndCode == key) return std::string(name.text);
  }
  // Type 3 with code 45h reads "Unknown status: type 3h, code 45h".
  return "Unknown status: type " + Hex(Type()) + ", code " + Hex(Code());
}

// Looks at every entry and does not rely on the order the controller returned them in.
std::uint64_t NvmeErrorLog::NewestErrorCount() const {
  std::uint64_t newest = 0;
  for (const NvmeErrorEntry& entry : Entries) newest = std::max(newest, entry.ErrorCount);
  return newest;
}

std::string_view SelfTestCodeName(std::uint8_t code) {
  switch (code) {
    case 0x1:
      return "Short";
    case 0x2:
      return "Extended";
    case 0xE:
      return "Vendor specific";
    default:
      return "Unknown";
  }
}

// The bound check is needed for callers with a raw result, since Ah to Fh have no text.
std::string_view SelfTestResultText(std::uint8_t result) {
  return result < std::size(kResultTexts) ? kResultTexts[result] : std::string_view("Unknown result");
}

Decoded<NvmeErrorLog> DecodeErrorLog(std::span<const std::uint8_t> bytes) {
  constexpr std::size_t kEntry = platform::kNvmeErrorEntrySize;
  // Emptiness needs its own test, because 0 is a multiple of the entry size and would pass as a
  // log without errors.
  if (bytes.empty() || bytes.size() % kEntry != 0) {
    return {std::nullopt, std::to_string(bytes.size()) + " bytes is not a whole number of 64-byte entries"};
  }
  NvmeErrorLog log;
  log.EntriesRead = bytes.size() / kEntry;
  // A repeat is found wherever it stands, and the first one is kept. Counts 9, 8, 9, 0 give
  // EntriesRead 4 and the entries 9 and 8.
  std::set<std::uint64_t> seen;
  for (std::size_t i = 0; i < log.EntriesRead; ++i) {
    platform::NvmeErrorEntryRecord record;
    // Copied out because the bytes may not be aligned for the record's 64-bit fields.
    std::memcpy(&record, bytes.data() + i * kEntry, kEntry);
    // Error count 0 is an empty entry; the same count twice is the same error, shown once.
    if (record.ErrorCount == 0 || !seen.insert(record.ErrorCount).second) continue;
    log.Entries.push_back(EntryFrom(record));
  }
  return {std::move(log), {}};
}

Decoded<NvmeSelfTestLog> DecodeSelfTestLog(std::span<const std::uint8_t> bytes) {
  // The length must match exactly, as the copy below takes a whole record and the results are then
  // read at fixed places.
  if (bytes.size() != platform::kNvmeSelfTestLogSize) {
    return {std::nullopt, "the log is " + std::to_string(bytes.size()) + " bytes, not " +
                              std::to_string(platform::kNvmeSelfTestLogSize)};
  }
  platform::NvmeSelfTestLogRecord record;
  std::memcpy(&record, bytes.data(), sizeof record);
  NvmeSelfTestLog log;
  log.CurrentOperation = static_cast<std::uint8_t>(record.CurrentOperation & 0xF);
  // Seven bits can hold up to 127, so 101 to 127 are still possible and are refused below.
  log.CurrentCompletion = static_cast<std::uint8_t>(record.CurrentCompletion & 0x7F);
  // Code 0 means no test is running and is accepted; any other code must be a known test.
  if (log.CurrentOperation != 0 && !KnownTestCode(log.CurrentOperation)) {
    return {std::nullopt, "the running test's code " + Hex(log.CurrentOperation) + " is not a self-test"};
  }
  if (log.CurrentCompletion > kMostPercent) {
    return {std::nullopt, "the running test is " + std::to_string(log.CurrentCompletion) + "% done"};
  }
  bool unusedSeen = false;
  for (std::size_t i = 0; i < platform::kNvmeSelfTestResults; ++i) {
    const NvmeSelfTestResult result = ResultFrom(record.Results[i]);
    const std::string place = "result " + std::to_string(i + 1);
    // Tested before the code and result checks, so whatever else an unused entry holds does not
    // matter.
    if (result.Result == kUnusedResult) {
      unusedSeen = true;
      continue;
    }
    // Results fill the log from its head: one after an unused entry means the count is wrong.
    if (unusedSeen) return {std::nullopt, place + " follows an unused entry"};
    if (!KnownTestCode(result.Code)) {
      return {std::nullopt, place + " has test code " + Hex(result.Code) + ", which is not a self-test"};
    }
    // With Fh already skipped, this refuses Ah to Eh. One bad entry refuses the whole log,
    // including the results already collected.
    if (result.Result >= std::size(kResultTexts)) {
      return {std::nullopt, place + " has result " + Hex(result.Result) + ", which is reserved"};
    }
    log.Results.push_back(result);
  }
  return {std::move(log), {}};
}

// Each answer carries its threshold in the low 16 bits, in kelvin, and the upper half is dropped:
// 0x0157 is 343 K, about 70 °C.
NvmeTemperatureThresholds DecodeTemperatureThresholds(std::uint32_t overDword, std::uint32_t underDword) {
  return {static_cast<std::uint16_t>(overDword & 0xFFFF), static_cast<std::uint16_t>(underDword & 0xFFFF)};
}

NvmeCapabilities DecodeCapabilities(const IdentifyBytes& page) {
  const auto identify = platform::NvmeRecordFrom<platform::NvmeIdentifyControllerRecord>(page);
  NvmeCapabilities capabilities;
  capabilities.DeviceSelfTest = (identify.OptionalAdminCommands & platform::kNvmeOacsDeviceSelfTest) != 0;
  // The field counts from zero: 63 means 64 entries and 0 means one. ReadNvmeLogs sizes its error
  // log read from this number, so leaving out the 1 would lose the last entry.
  capabilities.ErrorLogEntries = identify.ErrorLogPageEntries + 1u;
  return capabilities;
}

std::string_view NvmeLogStateName(NvmeLogState state) {
  // In the order of NvmeLogState, whose value is the index; a state added to the enum needs its
  // name at the same place.
  constexpr std::string_view kNames[] = {"read", "not kept", "failed", "refused", "not asked"};
  return kNames[static_cast<std::size_t>(state)];
}

}  // namespace ovix::nvme
