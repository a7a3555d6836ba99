// Decodes one read of a drive into a DriveSnapshot with the component's pure functions.
#include "DriveSnapshot.h"

#include <algorithm>
#include <iterator>

#include <cstring>

#include "DriveHealth.h"
#include "FirmwareBugFixes.h"
#include "OvixSmartCore.h"
#include "OvixSmartHealthReading.h"
#include "ToolDriveDatabase.h"

namespace ovix::cli {

namespace {

constexpr std::uint32_t kTemperatureId = 194;
constexpr std::uint32_t kAirflowTemperatureId = 190;
constexpr std::uint32_t kPowerOnHoursId = 9;

// The first slot with `id`, read through its format (tempminmax: byte 0, with minimum and maximum
// in the higher bytes) when that format is a temperature's. 0 is a sensor the drive does not fill
// (some SSDs carry the attribute with a zero raw value).
bool TakeTemperature(DriveSnapshot& snapshot, std::uint32_t id) {
  for (const AttributeRow& row : snapshot.Slots) {
    if (row.Info.Id != id) continue;
    if (row.Meaning != drivedb::AttributeMeaning::Temperature) return false;
    const drivedb::Temperature temperature = drivedb::TemperatureOf(row.Format, row.Bytes);
    if (temperature.Celsius == 0) return false;
    snapshot.Temperature = temperature.Celsius;
    snapshot.TemperatureMin = temperature.Min;
    snapshot.TemperatureMax = temperature.Max;
    return true;
  }
  return false;
}

void AddDriveKnowledge(DriveSnapshot& snapshot, drivedb::DriveKind kind) {
  const drivedb::DriveDatabase& database = ToolDatabaseHeader();
  const drivedb::DriveKnowledge knowledge = KnowledgeOf(snapshot.Model, snapshot.Firmware, kind);
  snapshot.DatabaseFile = database.BuiltIn ? std::string() : database.Source;
  snapshot.DatabaseVersion = database.Version;
  snapshot.DatabaseRefused = database.Refused.size();
  snapshot.ModelFamily = knowledge.Family();
  snapshot.InDatabase = knowledge.Entry != nullptr;
  if (knowledge.Entry != nullptr) snapshot.DatabaseWarning = knowledge.Entry->Warning;
  // Our built-in table names nothing the component's names do not.
  const bool fromFile = !database.BuiltIn;
  for (AttributeRow& row : snapshot.Slots) {
    if (row.Info.Id == 0) continue;
    const auto id = static_cast<std::uint8_t>(row.Info.Id);
    if (fromFile) row.DatabaseName = knowledge.NameOf(id);
    // As smartctl calls what neither the entry nor DEFAULT names, when we have no name either.
    if (fromFile && row.DatabaseName.empty() && row.Name.empty()) row.DatabaseName = "Unknown_Attribute";
    row.Format = knowledge.FormatOf(id);
    row.RawString = drivedb::FormatRawValue(row.Format, row.Bytes);
    row.Meaning = drivedb::MeaningOf(row.Format, knowledge.NameOf(id));
    // Power-on time only from an attribute 9 that still counts time, in its format's unit.
    if (id == kPowerOnHoursId && !snapshot.PowerOnHours && row.Meaning == drivedb::AttributeMeaning::PowerOnTime) {
      snapshot.PowerOnHours = drivedb::HoursOf(row.Format, row.Bytes);
    }
  }
}

}  // namespace

DriveSnapshot TakeSnapshot(const ToolDrives& drives, const AtaDriveRead& read) {
  const drives::AtaReading& reading = read.Reading;
  const Evaluation evaluation = read.Tests.value_or(Evaluation{});
  const SmartRecords records = CorrectedRecordsOf(reading);
  const OvixSmartReport& data = records.Data;
  DriveSnapshot snapshot;
  snapshot.Number = read.Number;
  snapshot.OsDevice = reading.OsDevice;
  snapshot.Model = reading.Model;
  snapshot.Serial = reading.Serial;
  snapshot.Firmware = reading.Firmware;
  snapshot.Power = reading.Power;
  snapshot.Revision = data.Revision;
  snapshot.FullRange = ovix::core::FullRange(data);
  snapshot.SelfTestShortExtended = (data.OfflineCapability & kOvixShortExtendedSelfTestSupported) != 0;
  snapshot.SelfTestConveyance = (data.OfflineCapability & kOvixConveyanceSelfTestSupported) != 0;
  snapshot.SelfTestSelective = (data.OfflineCapability & kOvixSelectiveSelfTestSupported) != 0;
  snapshot.SelfTestStatus = data.SelfTestStatus;
  snapshot.WarningLimit = drives.WarningLimit();
  if ((data.ErrorLogCapability & kOvixErrorLoggingSupported) != 0) snapshot.ErrorCount = records.Log.DeviceErrorCount;
  if (const std::optional<platform::AtaRegisters>& r = reading.StatusAnswer) {
    snapshot.StatusAnswer = OvixSmartStatusAnswer{true, r->error, r->count, r->lbaLow, r->lbaMid, r->lbaHigh,
                                                  r->device, r->status};
    snapshot.Status = health::ReadStatus(health::StatusAnswer{r->lbaMid, r->lbaHigh});
  }
  const health::SmartSectors sectors = SectorsOf(records);
  const drivedb::DriveKind kind = DriveKindOf(reading.Identify);
  snapshot.Health = AssessDrive(snapshot.Model, snapshot.Firmware, kind, sectors, evaluation, drives.WarningLimit());
  for (int slot = 0; slot < kSlotCount; ++slot) {
    AttributeRow& row = snapshot.Slots[slot];
    row.Info = ovix::core::ValueInfo(data, records.Limits, sectors.Names, slot);
    const health::AttributeReading attribute = health::AttributeFromSectors(sectors, slot);
    row.Name = attribute.Name;
    row.Raw = attribute.Raw;
    row.Verdict = evaluation.Slots[slot];
    const OvixSmartValue& entry = data.Values[slot];
    std::copy(std::begin(entry.Raw), std::end(entry.Raw), row.Bytes.Raw.begin());
    row.Bytes.Reserved = entry.Reserved;
    row.Bytes.Value = entry.Value;
    row.Bytes.Worst = entry.Worst;
  }
  AddDriveKnowledge(snapshot, kind);
  snapshot.SelfTestLogs = SelfTestLogsOf(reading);
  snapshot.Logs = logs::DecodeAtaLogs(reading);
  if (TakeTemperature(snapshot, kTemperatureId)) {
    snapshot.TemperatureFrom = TemperatureSource::Temperature;
  } else if (TakeTemperature(snapshot, kAirflowTemperatureId)) {
    snapshot.TemperatureFrom = TemperatureSource::AirflowTemperature;
  }
  return snapshot;
}

std::optional<health::HealthLevel> AttributeLevel(const DriveSnapshot& snapshot, std::uint32_t id) {
  // Reasons come worst first, so the first one that names the attribute has its level.
  for (const health::HealthReason& reason : snapshot.Health.Reasons) {
    if (reason.Rule == health::HealthRule::BelowWarningLimit) continue;  // marked as "warning"
    if (reason.Attribute && reason.Attribute->Id == id) return reason.Level;
  }
  return std::nullopt;
}

}  // namespace ovix::cli
