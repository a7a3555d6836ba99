// Decodes SCT status through its record.
#include "SctStatus.h"

#include <iterator>

#include "OvixAtaLogRecords.h"

namespace ovix::logs {
namespace {

// Copies an SCT status page into a status whose temperatures may be absent, after checking its
// length and format. Temperature maps the marker 80h to no value, so callers never see -128 as a
// reading. Format 2 fills only the common fields, and format 3 adds the minimums, limits and
// counters. Two small helpers turn a state code into text and join the two bytes of an ERC timer.
constexpr std::int8_t kNoTemperature = -128;  // 80h
constexpr int kFirstFormatWithMinimums = 3;   // format 2 keeps no minimums and no counters

std::optional<int> Temperature(std::int8_t value) {
  return value == kNoTemperature ? std::nullopt : std::optional<int>(value);
}

// The position is the state code, so the order must not change; SctDeviceStateText answers
// "Unknown" for codes past the end.
constexpr const char* kStates[] = {
    "Active", "Stand-by", "Sleep", "DST executing in background",
    "SMART Off-line Data Collection executing in background", "SCT command executing in background",
};

}  // namespace

Decoded<SctStatus> DecodeSctStatus(std::span<const std::uint8_t> page) {
  const std::optional<OvixSctStatus> record = RecordAt<OvixSctStatus>(page);
  if (!record) return Decoded<SctStatus>::Refused("SCT status is shorter than a page");
  if (record->FormatVersion < 2 || record->FormatVersion > 3) {
    return Decoded<SctStatus>::Refused("SCT status format " + std::to_string(record->FormatVersion) +
                                       " is not one this system reads (2 or 3)");
  }
  SctStatus status;
  status.FormatVersion = record->FormatVersion;
  status.SctVersion = record->SctVersion;
  status.SctSpec = record->SctSpec;
  status.DeviceState = record->DeviceState;
  status.ExtendedStatus = record->ExtendedStatus;
  status.Action = record->Action;
  status.Function = record->Function;
  status.Current = Temperature(record->CurrentTemperature);
  status.PowerCycleMax = Temperature(record->PowerCycleMax);
  status.LifetimeMax = Temperature(record->LifetimeMax);
  // For format 2 these fields keep the values SctStatus starts with, not what the page holds in
  // their place.
  if (record->FormatVersion >= kFirstFormatWithMinimums) {
    status.PowerCycleMin = Temperature(record->PowerCycleMin);
    status.LifetimeMin = Temperature(record->LifetimeMin);
    status.SpecifiedMax = Temperature(record->SpecifiedMax);
    status.OverLimitCount = record->OverLimitCount;
    status.UnderLimitCount = record->UnderLimitCount;
    status.SmartStatus = record->SmartStatus;
  }
  return Decoded<SctStatus>::Of(status);
}

std::string SctDeviceStateText(std::uint8_t state) {
  return state < std::size(kStates) ? kStates[state] : "Unknown";
}

// The count is the low byte and lbaLow the high one: 2Ch and 01h give 300, which is 30 seconds in
// units of 100 ms.
std::uint16_t ErcTimerOf(std::uint8_t count, std::uint8_t lbaLow) {
  return static_cast<std::uint16_t>(count | lbaLow << 8);
}

}  // namespace ovix::logs
