// Building the history store's records from the tool's reads; the raw sectors, not the component's
// scaled view, so that what is stored is what the drive said.
#include "HistoryReadings.h"

#include <cstdio>
#include <limits>

#include "FirmwareBugFixes.h"

namespace ovix::cli {

namespace {

// Builds one history reading per drive from what was already read of it. AtaHistoryReading and
// NvmeHistoryReading fill in identity, time, power mode and verdict first and return there when no
// snapshot is given, so such a reading carries no values. Otherwise ATA attributes become one
// value per used slot, and the NVMe health log becomes one raw value per field. VerdictName gives
// both kinds the same verdict words.
constexpr std::size_t kWwnWord = 108;
constexpr std::size_t kWwnWords = 4;

// Anything above 2^63 - 1 is held at that number, so the result also fits a signed 64-bit integer.
std::uint64_t Clamped(const nvme::Counter128& counter) {
  constexpr auto kMost = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  const std::uint64_t value = counter.Saturated();
  return value > kMost ? kMost : value;
}

}  // namespace

const char* VerdictName(health::HealthLevel level) {
  // The names follow the numeric order of HealthLevel. The index is not checked, so a level added
  // there needs a name here.
  constexpr const char* kNames[] = {"good", "caution", "bad", "unknown"};
  return kNames[static_cast<int>(level)];
}

std::string WwnOf(const drives::AtaReading& reading) {
  if (!reading.Identify) return {};
  const platform::AtaSector& sector = *reading.Identify;
  std::string text;
  bool any = false;
  for (std::size_t word = kWwnWord; word < kWwnWord + kWwnWords; ++word) {
    // IDENTIFY words are stored low byte first: word 108 is bytes 216 and 217, and C5 50 there
    // reads as 0x50c5, giving "50c5". The four words in order make the 16 digits, most significant
    // first.
    const unsigned value = sector[2 * word] | (sector[2 * word + 1] << 8);
    any = any || value != 0;
    char digits[5];
    std::snprintf(digits, sizeof digits, "%04x", value);
    text += digits;
  }
  // NAA 5 (IEEE registered) is what ATA drives report; all ones is an unset field.
  if (!any || text == "ffffffffffffffff") return {};
  return text;
}

history::Reading AtaHistoryReading(const drives::DriveEntry& entry, const drives::AtaReading& reading,
                                   const DriveSnapshot* snapshot, history::Seconds time) {
  history::Reading out;
  out.Drive = {reading.Serial, WwnOf(reading), reading.Model, reading.Firmware, "ata"};
  // Without a serial number in the reading the whole identity is taken from discovery, not just
  // the missing field, and the WWN stays empty.
  if (out.Drive.Serial.empty()) out.Drive = {entry.Serial, "", entry.Model, entry.Firmware, "ata"};
  out.Time = time;
  out.Power = std::string(drives::PowerModeName(reading.Power));
  out.Skipped = reading.Skipped;
  out.Verdict = snapshot != nullptr ? VerdictName(snapshot->Health.Level) : "unknown";
  if (snapshot == nullptr || !reading.Data) return out;
  const SmartRecords records = CorrectedRecordsOf(reading);
  for (int slot = 0; slot < kSlotCount; ++slot) {
    // Inside the loop entry is the slot's record and hides the parameter of the same name.
    const OvixSmartValue& entry = records.Data.Values[slot];
    // Id 0 marks an unused slot.
    if (entry.Id == 0) continue;
    const OvixSmartThreshold& limit = records.Limits.Thresholds[slot];
    history::FieldValue value;
    value.Field = entry.Id;
    value.Normalized = entry.Value;
    value.Worst = entry.Worst;
    // A threshold counts only if the same slot of the threshold table names the same attribute;
    // otherwise 0 is stored.
    value.Threshold = limit.Id == entry.Id ? limit.Threshold : 0;
    // The raw value comes from the snapshot, the other bytes from the corrected records, so both
    // must use the same slot order.
    value.Raw = snapshot->Slots[slot].Raw;
    out.Values.push_back(value);
  }
  out.Values.push_back({history::kSelfTestStatusField, {}, {}, {}, snapshot->SelfTestStatus});
  if (snapshot->ErrorCount) out.Values.push_back({history::kErrorCountField, {}, {}, {}, *snapshot->ErrorCount});
  return out;
}

history::Reading NvmeHistoryReading(const nvme::NvmeDrive& drive, const NvmeSnapshot* snapshot, history::Seconds time) {
  history::Reading out;
  // The firmware version is known only from a successful read; the serial number and model come
  // from the drive entry either way.
  out.Drive = {drive.Serial, "", drive.Model, snapshot != nullptr ? snapshot->Identity.Firmware : "", "nvme"};
  out.Time = time;
  out.Power = std::string(drives::PowerModeName(drives::PowerMode::Unknown));
  out.Verdict = snapshot != nullptr ? VerdictName(snapshot->Verdict.Level) : "unknown";
  if (snapshot == nullptr) return out;
  const nvme::NvmeHealthInfo& h = snapshot->Health;
  const auto add = [&out](int field, std::uint64_t raw) { out.Values.push_back({field, {}, {}, {}, raw}); };
  add(history::kNvmeCriticalWarning, h.CriticalWarning);
  add(history::kNvmeTemperatureKelvin, h.TemperatureKelvin);
  add(history::kNvmeAvailableSpare, h.AvailableSpare);
  add(history::kNvmeAvailableSpareThreshold, h.AvailableSpareThreshold);
  add(history::kNvmePercentageUsed, h.PercentageUsed);
  add(history::kNvmeDataUnitsRead, Clamped(h.DataUnitsRead));
  add(history::kNvmeDataUnitsWritten, Clamped(h.DataUnitsWritten));
  add(history::kNvmeHostReads, Clamped(h.HostReads));
  add(history::kNvmeHostWrites, Clamped(h.HostWrites));
  add(history::kNvmeControllerBusyMinutes, Clamped(h.ControllerBusyMinutes));
  add(history::kNvmePowerCycles, Clamped(h.PowerCycles));
  add(history::kNvmePowerOnHours, Clamped(h.PowerOnHours));
  add(history::kNvmeUnsafeShutdowns, Clamped(h.UnsafeShutdowns));
  add(history::kNvmeMediaErrors, Clamped(h.MediaErrors));
  add(history::kNvmeErrorLogEntries, Clamped(h.ErrorLogEntries));
  add(history::kNvmeWarningTemperatureMinutes, h.WarningTemperatureMinutes);
  add(history::kNvmeCriticalTemperatureMinutes, h.CriticalTemperatureMinutes);
  return out;
}

}  // namespace ovix::cli
