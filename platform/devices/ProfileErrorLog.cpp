// Builds the summary error log sector from a drive profile's "error_log" object.
#include "ProfileErrorLog.h"

#include <cstddef>

namespace ovix::platform {
namespace {

// Fills a 512-byte sector from JSON by writing numbers at struct offsets: each table ties a key to
// an offset and a byte width, and ReadFields does the storing. ReadErrorLog starts from a zeroed
// sector, has ReadEntry fill one slot per listed entry, then writes the top-level fields and seals
// the checksum last. A problem anywhere throws, so a half-filled sector is not returned.
constexpr ProfileField kLogFields[] = {
    {"version", offsetof(SmartErrorLogSector, Version), 1},
    {"index", offsetof(SmartErrorLogSector, Index), 1},
    {"error_count", offsetof(SmartErrorLogSector, DeviceErrorCount), 2},
};

constexpr ProfileField kCommandFields[] = {
    {"dc", offsetof(ErrorLogCommand, DeviceControl), 1},
    {"fr", offsetof(ErrorLogCommand, Features), 1},
    {"sc", offsetof(ErrorLogCommand, SectorCount), 1},
    {"ll", offsetof(ErrorLogCommand, LbaLow), 1},
    {"lm", offsetof(ErrorLogCommand, LbaMid), 1},
    {"lh", offsetof(ErrorLogCommand, LbaHigh), 1},
    {"dr", offsetof(ErrorLogCommand, Device), 1},
    {"cr", offsetof(ErrorLogCommand, Command), 1},
    {"timestamp_ms", offsetof(ErrorLogCommand, Timestamp), 4},
};

constexpr ProfileField kErrorFields[] = {
    {"er", offsetof(ErrorLogError, Error), 1},
    {"sc", offsetof(ErrorLogError, SectorCount), 1},
    {"ll", offsetof(ErrorLogError, LbaLow), 1},
    {"lm", offsetof(ErrorLogError, LbaMid), 1},
    {"lh", offsetof(ErrorLogError, LbaHigh), 1},
    {"dr", offsetof(ErrorLogError, Device), 1},
    {"sr", offsetof(ErrorLogError, Status), 1},
    {"state", offsetof(ErrorLogError, State), 1},
    {"hours", offsetof(ErrorLogError, LifeTimestamp), 2},
};

// Keys that hold nested values rather than plain numbers, so the field tables cannot describe
// them; RejectUnknownKeys has to be told of them separately.
constexpr std::string_view kEntryKeys[] = {"commands", "error"};
constexpr std::string_view kLogOtherKeys[] = {"entries"};

// `record` points at the first byte of this entry's slot, not of the sector. Both members are
// optional, and a missing one leaves its bytes at zero.
void ReadEntry(const Json& entry, const std::string& place, std::uint8_t* record) {
  RequireObject(entry, place);
  RejectUnknownKeys(entry, place, {}, kEntryKeys);
  if (const Json* commands = FindMember(entry, "commands")) {
    const std::string commandsPlace = MemberPlace(place, "commands");
    const auto& list = ReadArray(*commands, commandsPlace, kErrorLogCommands);
    for (std::size_t j = 0; j < list.size(); ++j) {
      const std::string commandPlace = ElementPlace(commandsPlace, j);
      RequireObject(list[j], commandPlace);
      RejectUnknownKeys(list[j], commandPlace, kCommandFields, {});
      // Command j goes to slot j, so a short list leaves the later slots zero; the limit given to
      // ReadArray is what bounds j.
      ReadFields(list[j], commandPlace, kCommandFields,
                 record + offsetof(ErrorLogEntry, Commands) + j * sizeof(ErrorLogCommand));
    }
  }
  if (const Json* error = FindMember(entry, "error")) {
    const std::string errorPlace = MemberPlace(place, "error");
    RequireObject(*error, errorPlace);
    RejectUnknownKeys(*error, errorPlace, kErrorFields, {});
    ReadFields(*error, errorPlace, kErrorFields, record + offsetof(ErrorLogEntry, Error));
  }
}

}  // namespace

AtaSector ReadErrorLog(const Json& errorLog, const std::string& place) {
  RequireObject(errorLog, place);
  RejectUnknownKeys(errorLog, place, kLogFields, kLogOtherKeys);
  AtaSector sector{};
  std::size_t entryCount = 0;
  if (const Json* entries = FindMember(errorLog, "entries")) {
    const std::string entriesPlace = MemberPlace(place, "entries");
    const auto& list = ReadArray(*entries, entriesPlace, kErrorLogEntries);
    for (std::size_t k = 0; k < list.size(); ++k) {
      ReadEntry(list[k], ElementPlace(entriesPlace, k),
                sector.data() + offsetof(SmartErrorLogSector, Entries) + k * sizeof(ErrorLogEntry));
    }
    entryCount = list.size();
  }
  // A default that must be stored before ReadFields runs, so that an "index" in the profile
  // overwrites it. Three entries give 3, none gives 0.
  sector[offsetof(SmartErrorLogSector, Index)] = static_cast<std::uint8_t>(entryCount);
  ReadFields(errorLog, place, kLogFields, sector.data());
  SealChecksum(sector);
  return sector;
}

}  // namespace ovix::platform
