// NVMe drive profiles: identification texts and temperature thresholds for Identify Controller,
// the health log from named fields or given whole in hex, and the requests that fail.
#include "NvmeProfile.h"

#include <cstring>
#include <string>

namespace ovix::platform {
namespace {

constexpr ProfileText kProfileTexts[] = {
    {"model", offsetof(NvmeIdentifyControllerRecord, Model), sizeof(NvmeIdentifyControllerRecord::Model)},
    {"serial", offsetof(NvmeIdentifyControllerRecord, Serial), sizeof(NvmeIdentifyControllerRecord::Serial)},
    {"firmware", offsetof(NvmeIdentifyControllerRecord, Firmware), sizeof(NvmeIdentifyControllerRecord::Firmware)},
};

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

constexpr std::string_view kOtherKeys[] = {"kind", "model", "serial", "firmware", "health", "health_log", "fail"};

// A healthy controller: what a profile that names nothing answers (and what QEMU's reports).
constexpr std::uint8_t kDefaultAvailableSpare = 100;
constexpr std::uint8_t kDefaultSpareThreshold = 10;
constexpr std::uint16_t kDefaultTemperatureKelvin = 273 + 35;

void StoreNvmeText(std::uint8_t* field, std::size_t length, const std::string& text) {
  std::memset(field, ' ', length);
  std::memcpy(field, text.data(), text.size());
}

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
  NvmeHealthLogPage page = NvmePageFrom<kNvmeHealthLogSize>(record);
  if (const Json* health = FindMember(profile, "health")) {
    RequireObject(*health, "health");
    RejectUnknownKeys(*health, "health", kHealthFields, {});
    ReadFields(*health, "health", kHealthFields, page.data());
  }
  return page;
}

std::string KnownRequestList() {
  std::string list;
  for (std::string_view name : kNvmeRequestNames) list += (list.empty() ? "" : ", ") + std::string(name);
  return list;
}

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

NvmeImage ParseNvmeProfile(const Json& profile) {
  RejectUnknownKeys(profile, "", kIdentifyFields, kOtherKeys);
  if (FindMember(profile, "health") != nullptr && FindMember(profile, "health_log") != nullptr) {
    FailAt("", "give either \"health\" or \"health_log\", not both");
  }
  NvmeImage image;
  image.identify = BuildIdentify(profile);
  image.healthLog = BuildHealthLog(profile);
  if (const Json* hex = FindMember(profile, "health_log")) {
    static_assert(kNvmeHealthLogSize == kAtaSectorSize, "the health log is read as one 512-byte sector of hex");
    image.healthLog = ReadHexSector(*hex, "health_log");
  }
  if (const Json* fail = FindMember(profile, "fail")) ReadFailList(*fail, image);
  return image;
}

}  // namespace ovix::platform
