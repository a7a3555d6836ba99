// Reads a drive profile into a simulated drive's initial state: every key optional, every value
// checked against the field it fills, sectors built as a drive would return them.
#include "DriveProfile.h"

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "NvmeProfile.h"
#include "ProfileErrorLog.h"
#include "ProfileFields.h"

namespace ovix::platform {
namespace {

constexpr ProfileText kProfileTexts[] = {
    {"model", offsetof(AtaIdentifySector, Model), sizeof(AtaIdentifySector::Model)},
    {"serial", offsetof(AtaIdentifySector, Serial), sizeof(AtaIdentifySector::Serial)},
    {"firmware", offsetof(AtaIdentifySector, Firmware), sizeof(AtaIdentifySector::Firmware)},
};

constexpr ProfileField kDataFields[] = {
    {"revision", offsetof(SmartDataSector, Revision), 2},
    {"offline_status", offsetof(SmartDataSector, OfflineStatus), 1},
    {"self_test_status", offsetof(SmartDataSector, SelfTestStatus), 1},
    {"offline_time", offsetof(SmartDataSector, OfflineTime), 2},
    {"offline_capability", offsetof(SmartDataSector, OfflineCapability), 1},
    {"smart_capability", offsetof(SmartDataSector, SmartCapability), 2},
    {"error_log_capability", offsetof(SmartDataSector, ErrorLogCapability), 1},
    {"short_poll", offsetof(SmartDataSector, ShortPollTime), 1},
    {"extended_poll", offsetof(SmartDataSector, ExtendedPollTime), 1},
};

constexpr ProfileField kAttributeFields[] = {
    {"id", offsetof(SmartAttributeEntry, Id), 1},       {"flags", offsetof(SmartAttributeEntry, Flags), 2},
    {"value", offsetof(SmartAttributeEntry, Value), 1}, {"worst", offsetof(SmartAttributeEntry, Worst), 1},
    {"raw", offsetof(SmartAttributeEntry, Raw), 6},
};
constexpr ProfileField kThresholdField = {"threshold", offsetof(SmartThresholdEntry, Threshold), 1};

// Keys of the top level that are not data-sector fields.
constexpr std::string_view kOtherKeys[] = {
    "kind",        "model",       "serial",           "firmware",  "identify_sector",  "smart_enabled", "status", "attributes",
    "data_sector", "threshold_sector", "error_log", "error_log_sector", "self_test",     "fail", "power_mode",
    "standby_timer", "logs", "erc"};
constexpr std::string_view kAttributeOtherKeys[] = {"threshold"};
constexpr std::string_view kSelfTestKeys[] = {"reads", "result"};
constexpr std::string_view kErcKeys[] = {"read", "write"};

constexpr std::uint8_t kMaxSelfTestResult = 15;
constexpr std::uint8_t kSctStatusLogAddress = 0xE0;
constexpr std::uint8_t kSctDataTransferLogAddress = 0xE1;
constexpr std::uint8_t kPhyEventLogAddress = 0x11;
// A log of a profile holds at most as many pages as SMART READ LOG reads at once.
constexpr std::size_t kMaxLogPages = 255;
constexpr std::uint64_t kMaxSelfTestReads = 65535;

struct StatusWord {
  std::string_view word;
  bool failing;
};
constexpr StatusWord kStatusWords[] = {{"ok", false}, {"failing", true}};

// The deepest a profile goes is five levels (error_log.entries[].commands[]); the bound leaves
// room and keeps a file of nothing but brackets from building a deep tree.
constexpr int kMaxNesting = 16;
// No array of a profile holds more than a few dozen entries; a longer one is refused while it is
// read, before it takes memory.
constexpr std::size_t kMaxArrayEntries = 1024;

// A message of the JSON reader quotes what it last read; that part is the file's own bytes.
std::string PrintableMessage(const std::string& message) {
  std::string printable;
  for (const unsigned char c : message) {
    if (c >= 0x20 && c < 0x7F) {
      printable += static_cast<char>(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      printable += escape;
    }
  }
  return printable;
}

// An object or array the reader is inside of.
struct OpenValue {
  bool isArray = false;
  std::size_t entries = 0;
  std::set<std::string> keys;
};

// Parses with limits the JSON reader does not have: nesting depth, array length, and one key only
// once in an object (the reader would silently keep the last).
Json ParseJson(std::string_view text) {
  std::vector<OpenValue> open;
  const auto countEntry = [&] {
    if (open.empty() || !open.back().isArray) return;
    if (++open.back().entries > kMaxArrayEntries) {
      FailAt("", "an array of more than " + std::to_string(kMaxArrayEntries) + " entries");
    }
  };
  const Json::parser_callback_t check = [&](int depth, Json::parse_event_t event, Json& parsed) {
    if (depth > kMaxNesting) FailAt("", "nested deeper than " + std::to_string(kMaxNesting) + " levels");
    switch (event) {
      case Json::parse_event_t::object_start:
      case Json::parse_event_t::array_start:
        countEntry();
        open.push_back({event == Json::parse_event_t::array_start, 0, {}});
        break;
      case Json::parse_event_t::object_end:
      case Json::parse_event_t::array_end: open.pop_back(); break;
      case Json::parse_event_t::key: {
        const std::string& key = parsed.get_ref<const std::string&>();
        if (!open.back().keys.insert(key).second) FailAt("", "key " + QuotedText(key) + " appears twice in one object");
        break;
      }
      case Json::parse_event_t::value: countEntry(); break;
    }
    return true;
  };
  try {
    return Json::parse(text.begin(), text.end(), check);
  } catch (const Json::exception& e) {
    // A syntax error, or a number too large for a double. Drop the library's
    // "[json.exception.parse_error.101] " prefix; the rest says where and what.
    std::string message = e.what();
    if (const auto end = message.find("] "); message.starts_with("[json.") && end != std::string::npos) {
      message.erase(0, end + 2);
    }
    FailAt("", "JSON " + PrintableMessage(message));
  }
}

// `generalPurposeLogging`: the drive reads its logs with READ LOG EXT too (words 84 and 87, bit 5).
AtaSector BuildIdentify(const Json& profile, bool smartEnabled, bool generalPurposeLogging) {
  AtaSector sector{};
  for (const ProfileText& text : kProfileTexts) {
    const Json* value = FindMember(profile, text.key);
    const std::string content = value ? ReadDriveText(*value, std::string(text.key), text.length) : std::string();
    StoreAtaString(reinterpret_cast<char*>(sector.data() + text.offset), text.length, content);
  }
  auto identify = FromSector<AtaIdentifySector>(sector);
  identify.GeneralConfiguration = kIdentifyFixedDevice;
  identify.CommandSetSupported = kIdentifySmartFeature;
  identify.CommandSetSupported2 = kIdentifyWordValid;
  const std::uint16_t logging = generalPurposeLogging ? kIdentifyGeneralPurposeLogging : 0;
  identify.CommandSetExtension = kIdentifyWordValid | kIdentifySmartErrorLog | kIdentifySmartSelfTest | logging;
  identify.CommandSetEnabled = smartEnabled ? kIdentifySmartFeature : 0;
  identify.CommandSetDefault = kIdentifyWordValid | logging;
  sector = ToSector(identify);
  SealIdentify(sector);
  return sector;
}

// The data sector and the threshold sector share the revision and the attribute slots.
void BuildDataAndThresholds(const Json& profile, AtaSector& data, AtaSector& thresholds) {
  ReadFields(profile, "", kDataFields, data.data());
  std::memcpy(thresholds.data() + offsetof(SmartThresholdSector, Revision),
              data.data() + offsetof(SmartDataSector, Revision), sizeof(SmartDataSector::Revision));
  if (const Json* attributes = FindMember(profile, "attributes")) {
    const auto& list = ReadArray(*attributes, "attributes", kSmartAttributeSlots);
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::string place = ElementPlace("attributes", i);
      RequireObject(list[i], place);
      RejectUnknownKeys(list[i], place, kAttributeFields, kAttributeOtherKeys);
      SmartAttributeEntry entry{};
      SmartThresholdEntry threshold{};
      ReadFields(list[i], place, kAttributeFields, reinterpret_cast<std::uint8_t*>(&entry));
      ReadFields(list[i], place, {&kThresholdField, 1}, reinterpret_cast<std::uint8_t*>(&threshold));
      if (entry.Id == 0) continue;  // an empty slot stays all zero in both sectors
      threshold.Id = entry.Id;
      std::memcpy(data.data() + offsetof(SmartDataSector, Values) + i * sizeof entry, &entry, sizeof entry);
      std::memcpy(thresholds.data() + offsetof(SmartThresholdSector, Thresholds) + i * sizeof threshold, &threshold,
                  sizeof threshold);
    }
  }
  SealChecksum(data);
  SealChecksum(thresholds);
}

bool ReadStatus(const Json& value) {
  const std::string word = ReadText(value, "status", ~std::size_t{0});
  for (const StatusWord& status : kStatusWords) {
    if (status.word == word) return status.failing;
  }
  FailAt("status", QuotedText(word) + " is not one of ok, failing");
}

SelfTestScript ReadSelfTest(const Json& value) {
  RequireObject(value, "self_test");
  RejectUnknownKeys(value, "self_test", {}, kSelfTestKeys);
  SelfTestScript script;
  if (const Json* reads = FindMember(value, "reads")) {
    script.reads = static_cast<std::uint32_t>(ReadInteger(*reads, "self_test.reads", kMaxSelfTestReads));
  }
  if (const Json* result = FindMember(value, "result")) {
    script.result = static_cast<std::uint8_t>(ReadInteger(*result, "self_test.result", kMaxSelfTestResult));
  }
  return script;
}

PowerMode ReadPowerMode(const Json& value) {
  const std::string word = ReadText(value, "power_mode", ~std::size_t{0});
  if (const std::optional<PowerMode> mode = PowerModeNamed(word)) return *mode;
  FailAt("power_mode", QuotedText(word) + " is not one of active, idle, standby, sleep");
}

void ReadFailList(const Json& value, DriveImage& image) {
  const auto& list = ReadArray(value, "fail", ~std::size_t{0});
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string place = ElementPlace("fail", i);
    const std::string word = ReadText(list[i], place, ~std::size_t{0});
    const std::optional<AtaRequest> request = RequestOfFailWord(word);
    if (!request) FailAt(place, QuotedText(word) + " is not one of " + FailWordList());
    image.failing.set(static_cast<std::size_t>(*request));
  }
}

// "logs": { "06": "hex pages", … }: the logs a drive holds by address (two hex digits), each its
// pages as hex. The summary error log (01h) has keys of its own.
void ReadLogs(const Json& value, DriveImage& image) {
  RequireObject(value, "logs");
  for (const auto& [key, pages] : value.items()) {
    const bool twoHexDigits = key.size() == 2 && std::isxdigit(static_cast<unsigned char>(key[0])) &&
                              std::isxdigit(static_cast<unsigned char>(key[1]));
    if (!twoHexDigits) FailAt("logs", "a log address is two hex digits (\"07\"), found " + QuotedText(key));
    const std::string place = MemberPlace("logs", key);
    const auto address = static_cast<std::uint8_t>(std::stoul(key, nullptr, 16));
    if (address == kSummaryErrorLogAddress) FailAt(place, "the summary error log is given by error_log or error_log_sector");
    image.logs[address] = ReadHexPages(pages, place, kMaxLogPages);
  }
}

// "erc": {"read": 70, "write": 70}: the Error Recovery Control timers in 100 ms units; a drive
// without the key aborts the ERC get.
void ReadErc(const Json& value, DriveImage& image) {
  RequireObject(value, "erc");
  RejectUnknownKeys(value, "erc", {}, kErcKeys);
  for (const std::string_view key : kErcKeys) {
    const Json* timer = FindMember(value, key);
    if (timer == nullptr) FailAt("erc", "both timers are given: read and write");
    const auto ms = static_cast<std::uint16_t>(ReadInteger(*timer, MemberPlace("erc", key), 0xFFFF));
    (key == "read" ? image.ercReadTimer : image.ercWriteTimer) = ms;
  }
}

// IDENTIFY words 206 (SCT: supported, ERC, data tables) and 76 (SATA Phy event counters) say what
// the drive's logs and timers offer.
void MarkLogFeatures(const DriveImage& image, AtaSector& identify) {
  constexpr std::size_t kSctWord = 206 * 2;
  constexpr std::size_t kSataCapabilitiesWord = 76 * 2;
  std::uint16_t sct = 0;
  if (image.logs.count(kSctStatusLogAddress) != 0) sct |= 0x0001;
  if (image.logs.count(kSctDataTransferLogAddress) != 0) sct |= 0x0020;
  if (image.ercReadTimer) sct |= 0x0008;
  if (sct != 0) sct |= 0x0001;
  identify[kSctWord] = static_cast<std::uint8_t>(sct & 0xFF);
  identify[kSctWord + 1] = static_cast<std::uint8_t>(sct >> 8);
  if (image.logs.count(kPhyEventLogAddress) != 0) identify[kSataCapabilitiesWord + 1] |= 0x04;  // bit 10
}

// A whole sector given as hex wins over the one built from fields.
void TakeSectorKey(const Json& profile, std::string_view key, AtaSector& sector) {
  if (const Json* hex = FindMember(profile, key)) sector = ReadHexSector(*hex, std::string(key));
}

DriveImage ParseAtaProfile(const Json& profile) {
  RejectUnknownKeys(profile, "", kDataFields, kOtherKeys);

  DriveImage image;
  if (const Json* enabled = FindMember(profile, "smart_enabled"))
    image.smartEnabled = ReadBoolean(*enabled, "smart_enabled");
  if (const Json* status = FindMember(profile, "status")) image.statusFailing = ReadStatus(*status);
  if (const Json* selfTest = FindMember(profile, "self_test")) image.selfTest = ReadSelfTest(*selfTest);
  if (const Json* fail = FindMember(profile, "fail")) ReadFailList(*fail, image);
  if (const Json* mode = FindMember(profile, "power_mode")) image.powerMode = ReadPowerMode(*mode);
  if (const Json* timer = FindMember(profile, "standby_timer")) image.standbyTimer = ReadBoolean(*timer, "standby_timer");

  if (const Json* logs = FindMember(profile, "logs")) ReadLogs(*logs, image);
  if (const Json* erc = FindMember(profile, "erc")) ReadErc(*erc, image);
  image.identify = BuildIdentify(profile, image.smartEnabled, !image.logs.empty());
  MarkLogFeatures(image, image.identify);
  SealIdentify(image.identify);
  BuildDataAndThresholds(profile, image.data, image.thresholds);
  if (const Json* errorLog = FindMember(profile, "error_log")) image.errorLog = ReadErrorLog(*errorLog, "error_log");

  TakeSectorKey(profile, "identify_sector", image.identify);
  TakeSectorKey(profile, "data_sector", image.data);
  TakeSectorKey(profile, "threshold_sector", image.thresholds);
  TakeSectorKey(profile, "error_log_sector", image.errorLog);
  return image;
}

struct ProfileKind {
  std::string_view word;
  ProfileDrive (*parse)(const Json&);
};

constexpr ProfileKind kProfileKinds[] = {
    {"ata", [](const Json& profile) { return ProfileDrive(ParseAtaProfile(profile)); }},
    {"nvme", [](const Json& profile) { return ProfileDrive(ParseNvmeProfile(profile)); }},
};

ProfileDrive ParseProfileObject(std::string_view text) {
  const Json profile = ParseJson(text);
  if (!profile.is_object()) FailAt("", std::string("the profile must be a JSON object, found ") + profile.type_name());
  const Json* kind = FindMember(profile, "kind");
  const std::string word = kind ? ReadText(*kind, "kind", ~std::size_t{0}) : std::string("ata");
  for (const ProfileKind& known : kProfileKinds) {
    if (known.word == word) return known.parse(profile);
  }
  FailAt("kind", QuotedText(word) + " is not one of ata, nvme");
}

}  // namespace

ProfileDrive ParseProfile(std::string_view text) { return ParseProfileObject(text); }

}  // namespace ovix::platform
