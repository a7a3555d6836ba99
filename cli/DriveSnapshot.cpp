// Copies the component's view of the current drive into a DriveSnapshot.
#include "DriveSnapshot.h"

#include "DriveHealth.h"
#include "OvixSmartHealthReading.h"
#include "OvixPlatform.h"

namespace ovix::cli {

namespace {

constexpr std::uint32_t kTemperatureId = 194;
constexpr std::uint32_t kAirflowTemperatureId = 190;

// Byte 0 of the first slot with `id`: drives keep minimum and maximum in the higher raw bytes.
// 0 is a sensor the drive does not fill (some SSDs carry the attribute with a zero raw value).
std::optional<int> TemperatureOf(const DriveSnapshot& snapshot, std::uint32_t id) {
  for (const AttributeRow& row : snapshot.Slots) {
    if (row.Info.Id != id) continue;
    const int celsius = static_cast<int>(row.Raw & 0xFF);
    return celsius != 0 ? std::optional<int>(celsius) : std::nullopt;
  }
  return std::nullopt;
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
  }
  if ((snapshot.Temperature = TemperatureOf(snapshot, kTemperatureId))) {
    snapshot.TemperatureFrom = TemperatureSource::Temperature;
  } else if ((snapshot.Temperature = TemperatureOf(snapshot, kAirflowTemperatureId))) {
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
