// Copies the component's view of the current drive into a DriveSnapshot.
#include "DriveSnapshot.h"

#include <algorithm>
#include <iterator>

#include "DriveHealth.h"
#include "OvixSmartHealthReading.h"
#include "OvixPlatform.h"
#include "ToolDriveDatabase.h"

namespace ovix::cli {

namespace {

constexpr std::uint32_t kTemperatureId = 194;
constexpr std::uint32_t kAirflowTemperatureId = 190;
constexpr std::uint32_t kPowerOnHoursId = 9;

// The first slot with `id`, read through its format (tempminmax: byte 0, with minimum and maximum
// in the higher bytes). 0 is a sensor the drive does not fill (some SSDs carry the attribute with a
// zero raw value).
bool TakeTemperature(DriveSnapshot& snapshot, std::uint32_t id) {
  for (const AttributeRow& row : snapshot.Slots) {
    if (row.Info.Id != id) continue;
    const drivedb::Temperature temperature = drivedb::TemperatureOf(row.Format, row.Bytes);
    if (temperature.Celsius == 0) return false;
    snapshot.Temperature = temperature.Celsius;
    snapshot.TemperatureMin = temperature.Min;
    snapshot.TemperatureMax = temperature.Max;
    return true;
  }
  return false;
}

void AddDriveKnowledge(DriveSnapshot& snapshot) {
  const drivedb::DriveDatabase& database = ToolDriveDatabase();
  const drivedb::DriveKnowledge knowledge = KnowledgeOf(snapshot.Model, snapshot.Firmware);
  snapshot.DatabaseFile = database.BuiltIn ? std::string() : database.Source;
  snapshot.DatabaseVersion = database.Version;
  snapshot.ModelFamily = knowledge.Family();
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
    if (id == kPowerOnHoursId && !snapshot.PowerOnHours) snapshot.PowerOnHours = drivedb::HoursOf(row.Format, row.Bytes);
  }
}

}  // namespace

DriveSnapshot TakeSnapshot(DriveSession& session, const Evaluation& evaluation) {
  OvixSmart& smart = session.Smart();
  DriveSnapshot snapshot;
  snapshot.Number = smart.GetCurrentDrive();
  snapshot.OsDevice = ovix::platform::DeviceName(snapshot.Number);
  // From discovery: the component keeps its own copies only under AutoRead, which the tool leaves
  // off so that a drive is read once.
  const OvixDriveInfo* drive = smart.GetDriveInfo(snapshot.Number);
  if (drive != nullptr) {
    snapshot.Model = drive->Model;
    snapshot.Serial = drive->Serial;
    snapshot.Firmware = drive->Firmware;
  }
  snapshot.Revision = smart.GetRevision();
  snapshot.FullRange = smart.GetFullRange();
  snapshot.SelfTestShortExtended = smart.GetSelftestSupportShortExtended();
  snapshot.SelfTestConveyance = smart.GetSelftestSupportConveyance();
  snapshot.SelfTestSelective = smart.GetSelftestSupportSelective();
  snapshot.SelfTestStatus = smart.GetSmartData().SelfTestStatus;
  snapshot.WarningLimit = session.WarningLimit();
  if (smart.GetErrorLoggingCapability()) snapshot.ErrorCount = smart.GetSmartLogSector().DeviceErrorCount;
  const OvixSmartStatusAnswer& status = smart.GetLastSmartStatus();
  if (status.Answered) {
    snapshot.StatusAnswer = status;
    snapshot.Status = health::ReadStatus(health::StatusAnswer{status.LbaMid, status.LbaHigh});
  }
  snapshot.Health = AssessCurrentDrive(session, evaluation);
  for (int slot = 0; slot < kSlotCount; ++slot) {
    AttributeRow& row = snapshot.Slots[slot];
    row.Info = *smart.GetSmartValueInfo(slot);
    const health::AttributeReading attribute = health::AttributeFromComponent(smart, slot);
    row.Name = attribute.Name;
    row.Raw = attribute.Raw;
    row.Verdict = evaluation.Slots[slot];
    const OvixSmartValue& entry = smart.GetSmartData().Values[slot];
    std::copy(std::begin(entry.Raw), std::end(entry.Raw), row.Bytes.Raw.begin());
    row.Bytes.Reserved = entry.Reserved;
    row.Bytes.Value = entry.Value;
    row.Bytes.Worst = entry.Worst;
  }
  AddDriveKnowledge(snapshot);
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
