// NVMe drive profiles: identification texts and temperature thresholds for Identify Controller,
// the health log from named fields or given whole in hex, the error-information and self-test
// logs, the device self-test's script, and the requests that fail.
#include "NvmeProfile.h"

#include <cstring>
#include <string>

namespace ovix::platform {
namespace {

// Turns one parsed JSON object into the starting state of a simulated controller and refuses
// unknown keys. ParseNvmeProfile drives the work, and the helpers above it each build or fill one
// part of the NvmeImage. The field tables pair a JSON key with a byte offset and a width, so
// ReadFields can write straight into a page, and the same tables tell RejectUnknownKeys what is
// allowed. Order matters throughout: defaults are laid down first and profile values over them,
// and the Identify page is completed only once the error log's capacity and the self-test script
// are known.
constexpr ProfileText kProfileTexts[] = {
    {"model", offsetof(NvmeIdentifyControllerRecord, Model), sizeof(NvmeIdentifyControllerRecord::Model)},
    {"serial", offsetof(NvmeIdentifyControllerRecord, Serial), sizeof(NvmeIdentifyControllerRecord::Serial)},
    {"firmware", offsetof(NvmeIdentifyControllerRecord, Firmware), sizeof(NvmeIdentifyControllerRecord::Firmware)},
};

// These keys stand at the top level of the profile, so ParseNvmeProfile passes this table to
// RejectUnknownKeys together with kOtherKeys.
constexpr ProfileField kIdentifyFields[] = {
    {"warning_temperature_kelvin", offsetof(NvmeIdentifyControllerRecord, WarningTemperature), 2},
    {"critical_temperature_kelvin", offsetof(NvmeIdentifyControllerRecord, CriticalTemperature), 2},
};

// The 16-byte counters take their low eight bytes from a profile (JSON integers stop at 64 bits);
// a whole "health_log" gives any value.
constexpr ProfileField kHealthFields[] = {
    {"critical_warning", offsetof(NvmeHealthLogRecord, CriticalWarning), 1},
    {"temperature_kelvin", offsetof(NvmeHealthLogRecord, CompositeTemperature), 2},
    {"available_spare", offsetof(NvmeHealthLogRecord, AvailableSpare), 1},
    {"available_spare_threshold", offsetof(NvmeHealthLogRecord, AvailableSpareThreshold), 1},
    {"percentage_used", offsetof(NvmeHealthLogRecord, PercentageUsed), 1},
    {"data_units_read", offsetof(NvmeHealthLogRecord, DataUnitsRead), 8},
    {"data_units_written", offsetof(NvmeHealthLogRecord, DataUnitsWritten), 8},
    {"host_reads", offsetof(NvmeHealthLogRecord, HostReadCommands), 8},
    {"host_writes", offsetof(NvmeHealthLogRecord, HostWriteCommands), 8},
    {"controller_busy_time", offsetof(NvmeHealthLogRecord, ControllerBusyTime), 8},
    {"power_cycles", offsetof(NvmeHealthLogRecord, PowerCycles), 8},
    {"power_on_hours", offsetof(NvmeHealthLogRecord, PowerOnHours), 8},
    {"unsafe_shutdowns", offsetof(NvmeHealthLogRecord, UnsafeShutdowns), 8},
    {"media_errors", offsetof(NvmeHealthLogRecord, MediaErrors), 8},
    {"num_err_log_entries", offsetof(NvmeHealthLogRecord, ErrorLogEntries), 8},
    {"warning_temp_time", offsetof(NvmeHealthLogRecord, WarningTemperatureTime), 4},
    {"critical_comp_time", offsetof(NvmeHealthLogRecord, CriticalTemperatureTime), 4},
};

// Top-level keys that ParseNvmeProfile and its helpers look up by name. A new key must be listed
// here as well as read, or every profile that uses it is refused.
constexpr std::string_view kOtherKeys[] = {"kind",      "model",         "serial",        "firmware",
                                           "health",    "health_log",    "fail",          "error_log",
                                           "error_log_capacity", "self_test", "self_test_log",
                                           "temperature_thresholds"};

// One error-log entry; the status is the 15-bit status field (without the phase tag).
constexpr ProfileField kErrorEntryFields[] = {
    {"error_count", offsetof(NvmeErrorEntryRecord, ErrorCount), 8},
    {"submission_queue_id", offsetof(NvmeErrorEntryRecord, SubmissionQueueId), 2},
    {"command_id", offsetof(NvmeErrorEntryRecord, CommandId), 2},
    {"parm_error_location", offsetof(NvmeErrorEntryRecord, ParameterErrorLocation), 2},
    {"lba", offsetof(NvmeErrorEntryRecord, Lba), 8},
    {"nsid", offsetof(NvmeErrorEntryRecord, Nsid), 4},
};
// The status is kept out of the field table because its value is shifted by one bit before it is
// stored.
constexpr std::string_view kErrorEntryOtherKeys[] = {"status"};

// The keys "code" and "result" are not here because they share one byte, which ReadSelfTestLog
// packs itself.
constexpr ProfileField kSelfTestResultFields[] = {
    {"segment", offsetof(NvmeSelfTestResultRecord, SegmentNumber), 1},
    {"power_on_hours", offsetof(NvmeSelfTestResultRecord, PowerOnHours), 8},
};
// The optional fields, each with the valid-info bit that says it is there.
struct OptionalResultField {
  ProfileField field;
  std::uint8_t validBit;
};
// A result that gives "nsid" and "lba" but neither status key ends with ValidInfo 0x01 | 0x02 =
// 0x03.
constexpr OptionalResultField kSelfTestOptionalFields[] = {
    {{"nsid", offsetof(NvmeSelfTestResultRecord, Nsid), 4}, 0x01},
    {{"lba", offsetof(NvmeSelfTestResultRecord, FailingLba), 8}, 0x02},
    {{"status_code_type", offsetof(NvmeSelfTestResultRecord, StatusCodeType), 1}, 0x04},
    {{"status_code", offsetof(NvmeSelfTestResultRecord, StatusCode), 1}, 0x08},
};
// The optional keys are repeated here because RejectUnknownKeys does not see
// kSelfTestOptionalFields; a key added to that table must be added here too.
constexpr std::string_view kSelfTestResultOtherKeys[] = {"code", "result", "nsid", "lba", "status_code_type",
                                                         "status_code"};
constexpr std::string_view kSelfTestScriptKeys[] = {"reads", "result"};
constexpr std::string_view kThresholdKeys[] = {"over_kelvin", "under_kelvin"};

constexpr std::uint64_t kMaxErrorLogCapacity = 256;  // ELPE is one byte, entries less one
constexpr std::uint64_t kDefaultErrorLogCapacity = 4;
constexpr std::uint64_t kMaxSelfTestReads = 65535;
// The largest value that still fits 16 bits after the shift past the phase tag: 0x7FFF becomes
// 0xFFFE.
constexpr std::uint64_t kMaxStatusField = 0x7FFF;
// About 70 degrees Celsius (343 - 273); used when the profile leaves the warning temperature at 0.
constexpr std::uint16_t kDefaultOverTemperatureKelvin = 343;

// A healthy controller: what a profile that names nothing answers (and what QEMU's reports).
constexpr std::uint8_t kDefaultAvailableSpare = 100;
constexpr std::uint8_t kDefaultSpareThreshold = 10;
constexpr std::uint16_t kDefaultTemperatureKelvin = 273 + 35;

// Fills the field with spaces and copies the text over its start, without a terminator: "ABC" in
// an 8-byte field is followed by five spaces. Nothing here checks the size, so the text must not
// be longer than the field.
void StoreNvmeText(std::uint8_t* field, std::size_t length, const std::string& text) {
  std::memset(field, ' ', length);
  std::memcpy(field, text.data(), text.size());
}

// A text the profile does not give becomes a field of spaces, not zeros. The error log's entry
// count and the self-test capability are still unset in the returned page; ParseNvmeProfile adds
// them.
NvmeIdentifyPage BuildIdentify(const Json& profile) {
  NvmeIdentifyPage page{};
  for (const ProfileText& text : kProfileTexts) {
    const Json* value = FindMember(profile, text.key);
    const std::string content = value ? ReadDriveText(*value, std::string(text.key), text.length) : std::string();
    StoreNvmeText(page.data() + text.offset, text.length, content);
  }
  ReadFields(profile, "", kIdentifyFields, page.data());
  return page;
}

NvmeHealthLogPage BuildHealthLog(const Json& profile) {
  NvmeHealthLogRecord record{};
  record.AvailableSpare = kDefaultAvailableSpare;
  record.AvailableSpareThreshold = kDefaultSpareThreshold;
  record.CompositeTemperature = kDefaultTemperatureKelvin;
  // The defaults go into the page before the profile's fields, so a "health" object that names
  // only one counter keeps the healthy values elsewhere.
  NvmeHealthLogPage page = NvmePageFrom<kNvmeHealthLogSize>(record);
  if (const Json* health = FindMember(profile, "health")) {
    RequireObject(*health, "health");
    RejectUnknownKeys(*health, "health", kHealthFields, {});
    ReadFields(*health, "health", kHealthFields, page.data());
  }
  return page;
}

// The log always has its full size, whatever the number of entries given: a capacity of 4 with one
// entry gives one filled record and three all-zero ones. Entries keep the order of the profile, so
// the newest has to be listed first.
std::vector<std::uint8_t> ReadErrorLog(const Json* entries, std::uint64_t capacity) {
  std::vector<std::uint8_t> log(capacity * kNvmeErrorEntrySize, 0);
  if (entries == nullptr) return log;
  // The capacity bounds the list because each entry is written at i * kNvmeErrorEntrySize in a
  // buffer sized for exactly that many.
  const auto& list = ReadArray(*entries, "error_log", capacity);
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string place = ElementPlace("error_log", i);
    RequireObject(list[i], place);
    RejectUnknownKeys(list[i], place, kErrorEntryFields, kErrorEntryOtherKeys);
    std::uint8_t* entry = log.data() + i * kNvmeErrorEntrySize;
    NvmeErrorEntryRecord record{};
    record.ParameterErrorLocation = 0xFFFF;  // no parameter named, unless the profile says
    // The record with its defaults must be copied in before ReadFields, which writes into the
    // log's bytes and not into the local record.
    std::memcpy(entry, &record, sizeof record);
    ReadFields(list[i], place, kErrorEntryFields, entry);
    if (const Json* status = FindMember(list[i], "status")) {
      const auto field = static_cast<std::uint16_t>(ReadInteger(*status, MemberPlace(place, "status"), kMaxStatusField));
      // Bit 0 is the phase tag and stays 0; a status of 0x0281 is stored as 0x0502.
      const std::uint16_t withPhase = static_cast<std::uint16_t>(field << 1);
      std::memcpy(entry + offsetof(NvmeErrorEntryRecord, StatusField), &withPhase, 2);
    }
  }
  return log;
}

// Both keys are optional: an empty object gives a self-test that ends with result 0 without any
// read in progress, and still marks the controller as having the feature.
NvmeSelfTestScript ReadSelfTestScript(const Json& value) {
  RequireObject(value, "self_test");
  RejectUnknownKeys(value, "self_test", {}, kSelfTestScriptKeys);
  NvmeSelfTestScript script;
  if (const Json* reads = FindMember(value, "reads")) {
    script.reads = static_cast<std::uint32_t>(ReadInteger(*reads, "self_test.reads", kMaxSelfTestReads));
  }
  if (const Json* result = FindMember(value, "result")) {
    // The bound is 0x0E because 0x0F is the value that marks an unused slot in the self-test log.
    script.result = static_cast<std::uint8_t>(ReadInteger(*result, "self_test.result", 0x0E));
  }
  return script;
}

// With no results given, the page holds only unused slots. Otherwise the results fill the slots
// from the first on, in the order of the profile.
NvmeSelfTestLogPage ReadSelfTestLog(const Json* results) {
  NvmeSelfTestLogRecord log{};
  for (NvmeSelfTestResultRecord& result : log.Results) result.CodeAndResult = 0x0F;  // unused
  if (results != nullptr) {
    const auto& list = ReadArray(*results, "self_test_log", kNvmeSelfTestResults);
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::string place = ElementPlace("self_test_log", i);
      RequireObject(list[i], place);
      RejectUnknownKeys(list[i], place, kSelfTestResultFields, kSelfTestResultOtherKeys);
      NvmeSelfTestResultRecord& result = log.Results[i];
      const Json* code = FindMember(list[i], "code");
      if (code == nullptr) FailAt(place, "gives no \"code\"");
      const auto codeValue = ReadInteger(*code, MemberPlace(place, "code"), 0x0F);
      const Json* outcome = FindMember(list[i], "result");
      const auto resultValue = outcome ? ReadInteger(*outcome, MemberPlace(place, "result"), 0x0E) : 0;
      // The code takes the high four bits and the result the low four: code 1 with result 7 gives
      // 0x17. The limits on both reads keep either from spilling into the other.
      result.CodeAndResult = static_cast<std::uint8_t>(codeValue << 4 | resultValue);
      auto* bytes = reinterpret_cast<std::uint8_t*>(&result);
      ReadFields(list[i], place, kSelfTestResultFields, bytes);
      for (const OptionalResultField& optional : kSelfTestOptionalFields) {
        // Presence decides the valid bit, not the value: an "lba" of 0 is still marked valid,
        // while an absent key leaves its bit clear.
        if (FindMember(list[i], optional.field.key) == nullptr) continue;
        ReadFields(list[i], place, {&optional.field, 1}, bytes);
        result.ValidInfo |= optional.validBit;
      }
    }
  }
  return NvmePageFrom<kNvmeSelfTestLogSize>(log);
}

// Each threshold is replaced only if its key is given, so the caller must set the defaults before
// this call.
void ReadThresholds(const Json& value, NvmeImage& image) {
  RequireObject(value, "temperature_thresholds");
  RejectUnknownKeys(value, "temperature_thresholds", {}, kThresholdKeys);
  if (const Json* over = FindMember(value, "over_kelvin")) {
    image.overTemperatureKelvin =
        static_cast<std::uint16_t>(ReadInteger(*over, "temperature_thresholds.over_kelvin", 0xFFFF));
  }
  if (const Json* under = FindMember(value, "under_kelvin")) {
    image.underTemperatureKelvin =
        static_cast<std::uint16_t>(ReadInteger(*under, "temperature_thresholds.under_kelvin", 0xFFFF));
  }
}

std::string KnownRequestList() {
  std::string list;
  for (std::string_view name : kNvmeRequestNames) list += (list.empty() ? "" : ", ") + std::string(name);
  return list;
}

// The position of a word in kNvmeRequestNames is also its bit in `failing` and its
// NvmeProfileRequest value: "health_log" is 2 in all three. Reordering one list without the other
// would make the wrong request fail. A word given twice sets the same bit again.
void ReadFailList(const Json& value, NvmeImage& image) {
  const auto& list = ReadArray(value, "fail", ~std::size_t{0});
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string place = ElementPlace("fail", i);
    const std::string word = ReadText(list[i], place, ~std::size_t{0});
    std::size_t kind = 0;
    while (kind < kNvmeRequestKinds && kNvmeRequestNames[kind] != word) ++kind;
    if (kind == kNvmeRequestKinds) FailAt(place, QuotedText(word) + " is not one of " + KnownRequestList());
    image.failing.set(kind);
  }
}

}  // namespace

// Expects a JSON object, which ParseProfileObject checks before it calls this.
NvmeImage ParseNvmeProfile(const Json& profile) {
  RejectUnknownKeys(profile, "", kIdentifyFields, kOtherKeys);
  // Without this check "health_log" would silently replace everything that "health" had set.
  if (FindMember(profile, "health") != nullptr && FindMember(profile, "health_log") != nullptr) {
    FailAt("", "give either \"health\" or \"health_log\", not both");
  }
  NvmeImage image;
  image.identify = BuildIdentify(profile);
  image.healthLog = BuildHealthLog(profile);
  if (const Json* hex = FindMember(profile, "health_log")) {
    static_assert(kNvmeHealthLogSize == kAtaSectorSize, "the health log is read as one 512-byte sector of hex");
    // Replaces the whole page, so none of the defaults from BuildHealthLog remain.
    image.healthLog = ReadHexSector(*hex, "health_log");
  }
  if (const Json* fail = FindMember(profile, "fail")) ReadFailList(*fail, image);

  std::uint64_t capacity = kDefaultErrorLogCapacity;
  if (const Json* given = FindMember(profile, "error_log_capacity")) {
    capacity = ReadInteger(*given, "error_log_capacity", kMaxErrorLogCapacity);
    // A capacity of 0 must stop here: less one, it would wrap to 255 and announce 256 entries over
    // an empty log.
    if (capacity == 0) FailAt("error_log_capacity", "a controller keeps at least one entry");
  }
  image.errorLog = ReadErrorLog(FindMember(profile, "error_log"), capacity);
  // The field counts from zero: the default capacity of 4 is stored as 3, and the largest, 256, as
  // 255, which just fits the byte.
  image.identify[offsetof(NvmeIdentifyControllerRecord, ErrorLogPageEntries)] = static_cast<std::uint8_t>(capacity - 1);

  if (const Json* script = FindMember(profile, "self_test")) image.selfTest = ReadSelfTestScript(*script);
  const Json* results = FindMember(profile, "self_test_log");
  if (results != nullptr && !image.selfTest) FailAt("self_test_log", "needs \"self_test\": a controller without the device self-test keeps no such log");
  image.selfTestLog = ReadSelfTestLog(results);
  // The bit is ORed in so that the rest of the byte is kept.
  if (image.selfTest) image.identify[offsetof(NvmeIdentifyControllerRecord, OptionalAdminCommands)] |= kNvmeOacsDeviceSelfTest;

  const auto identify = NvmeRecordFrom<NvmeIdentifyControllerRecord>(image.identify);
  // The warning temperature is read back from the finished page, so "warning_temperature_kelvin":
  // 350 also makes 350 the over-temperature threshold. An explicit "over_kelvin" is applied
  // afterwards and wins, even when it is 0.
  image.overTemperatureKelvin = identify.WarningTemperature != 0 ? identify.WarningTemperature : kDefaultOverTemperatureKelvin;
  if (const Json* thresholds = FindMember(profile, "temperature_thresholds")) ReadThresholds(*thresholds, image);
  return image;
}

}  // namespace ovix::platform
