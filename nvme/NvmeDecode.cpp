// Decodes the health log and Identify Controller pages through their records.
#include <cstring>

#include "NvmeRecords.h"
#include "OvixNvme.h"

namespace ovix::nvme {
namespace {

using platform::NvmeCounter128;

// Splits nothing and scales nothing: both 64-bit halves go over as they are, so a counter stays in
// the log's own unit.
Counter128 CounterOf(const NvmeCounter128& field) { return {field.Low, field.High}; }

// The record's text fields are fixed width and padded, with no terminator to rely on, so the
// length comes from the caller. Only the tail is trimmed: "AB C  " gives "AB C".
std::string TrimmedText(const char* field, std::size_t length) {
  std::string text(field, length);
  // The explicit length 2 keeps the NUL in the set; without it the literal would end at the blank
  // and NUL padding would stay.
  const std::size_t end = text.find_last_not_of(std::string(" \0", 2));
  // A field of nothing but padding gives an empty string.
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

}  // namespace

std::string Counter128::Decimal() const {
  // Both halves are joined before dividing, since a digit can depend on each: High 1 with Low 0 is
  // 18446744073709551616.
  unsigned __int128 value = (static_cast<unsigned __int128>(High) << 64) | Low;
  std::string digits;
  // Digits come out lowest first and go in at the front: 305 yields 5, 0, 3. The test stands at
  // the end so that zero still gives "0".
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  } while (value != 0);
  return digits;
}

NvmeHealthInfo DecodeHealthLog(const HealthLogBytes& page) {
  static_assert(sizeof(HealthLogBytes) == platform::kNvmeHealthLogSize);
  const auto log = platform::NvmeRecordFrom<platform::NvmeHealthLogRecord>(page);
  NvmeHealthInfo info;
  info.CriticalWarning = log.CriticalWarning;
  info.TemperatureKelvin = log.CompositeTemperature;
  info.AvailableSpare = log.AvailableSpare;
  info.AvailableSpareThreshold = log.AvailableSpareThreshold;
  info.PercentageUsed = log.PercentageUsed;
  info.DataUnitsRead = CounterOf(log.DataUnitsRead);
  info.DataUnitsWritten = CounterOf(log.DataUnitsWritten);
  info.HostReads = CounterOf(log.HostReadCommands);
  info.HostWrites = CounterOf(log.HostWriteCommands);
  info.ControllerBusyMinutes = CounterOf(log.ControllerBusyTime);
  info.PowerCycles = CounterOf(log.PowerCycles);
  info.PowerOnHours = CounterOf(log.PowerOnHours);
  info.UnsafeShutdowns = CounterOf(log.UnsafeShutdowns);
  info.MediaErrors = CounterOf(log.MediaErrors);
  info.ErrorLogEntries = CounterOf(log.ErrorLogEntries);
  info.WarningTemperatureMinutes = log.WarningTemperatureTime;
  info.CriticalTemperatureMinutes = log.CriticalTemperatureTime;
  // Copies as many bytes as the record's sensor array has, so SensorsKelvin must be at least that
  // large.
  std::memcpy(info.SensorsKelvin.data(), log.TemperatureSensors, sizeof log.TemperatureSensors);
  return info;
}

NvmeIdentity DecodeIdentifyController(const IdentifyBytes& page) {
  static_assert(sizeof(IdentifyBytes) == platform::kNvmeIdentifySize);
  const auto identify = platform::NvmeRecordFrom<platform::NvmeIdentifyControllerRecord>(page);
  NvmeIdentity identity;
  identity.Model = TrimmedText(identify.Model, sizeof identify.Model);
  identity.Serial = TrimmedText(identify.Serial, sizeof identify.Serial);
  identity.Firmware = TrimmedText(identify.Firmware, sizeof identify.Firmware);
  identity.WarningTemperatureKelvin = identify.WarningTemperature;
  identity.CriticalTemperatureKelvin = identify.CriticalTemperature;
  // Works from the raw page, not from the record above, because DecodeCapabilities is also called
  // on its own.
  identity.Capabilities = DecodeCapabilities(page);
  return identity;
}

}  // namespace ovix::nvme
