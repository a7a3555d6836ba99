// Builds the metric families of `metrics` from drive snapshots.
#include "DriveMetrics.h"

#include <algorithm>
#include <set>

namespace ovix::cli {

namespace {

// A counter of minutes or hours in seconds, as Prometheus names time; saturated at 2^128 - 1.
nvme::Counter128 InSeconds(const nvme::Counter128 &counter, unsigned secondsPerUnit) {
  const unsigned __int128 value = (static_cast<unsigned __int128>(counter.High) << 64) | counter.Low;
  const unsigned __int128 all = ~static_cast<unsigned __int128>(0);
  const unsigned __int128 seconds = value > all / secondsPerUnit ? all : value * secondsPerUnit;
  return {static_cast<std::uint64_t>(seconds), static_cast<std::uint64_t>(seconds >> 64)};
}

using Labels = std::vector<std::pair<std::string, std::string>>;

// Drive numbers follow the order the system lists its disks in, which can change between boots;
// the serial number does not, so every series carries it. A drive that reports none is told apart
// by its number, under a name no serial number of a real drive has.
std::string SerialLabel(const std::string &serial, const std::string &device) {
  return serial.empty() ? "no-serial-" + device : serial;
}

}  // namespace

void DriveMetrics::AddAttributes(const DriveSnapshot &snapshot, const Labels &drive) {
  // Two series with the same labels would make the collector drop the whole
  // file; a drive that repeats an ID is reported with its first slot of that
  // ID.
  std::set<std::uint32_t> seen;
  for (const AttributeRow &row : snapshot.Slots) {
    const OvixSmartValueInfo &info = row.Info;
    if (info.Id == 0 || !seen.insert(info.Id).second) continue;
    Labels labels = drive;
    labels.insert(labels.end(), {{"attribute_id", std::to_string(info.Id)}, {"attribute_name", row.Name}});
    families_.Value.Samples.push_back({labels, info.Value});
    families_.Worst.Samples.push_back({labels, info.Worst});
    families_.Threshold.Samples.push_back({labels, info.Limit});
    families_.Raw.Samples.push_back({labels, static_cast<std::int64_t>(row.Raw)});
    // Without a warning limit of the user's nothing is marked, so the series is
    // left out.
    if (snapshot.WarningLimit) families_.BelowWarning.Samples.push_back({labels, row.Verdict.BelowWarning ? 1 : 0});
    families_.BelowThreshold.Samples.push_back({labels, row.Verdict.BelowLimit ? 1 : 0});
  }
}

DriveMetrics::DriveMetrics(int driveCount) { families_.Drives.Samples.push_back({{}, driveCount}); }

void DriveMetrics::AddDrive(int number, const drives::DriveEntry &drive, const DriveSnapshot *snapshot,
                            drives::PowerMode power, bool skipped) {
  const std::string &osDevice = drive.OsDevice;
  const std::string device = std::to_string(number);
  const Labels labels = {{"device", device}, {"serial", SerialLabel(drive.Serial, device)}};
  Labels info = {{"device", device}, {"model", drive.Model}, {"serial", SerialLabel(drive.Serial, device)},
                 {"firmware", drive.Firmware}};
  if (!osDevice.empty()) info.push_back({"os_device", osDevice});
  if (snapshot != nullptr && !snapshot->ModelFamily.empty()) info.push_back({"model_family", snapshot->ModelFamily});
  families_.Info.Samples.push_back({info, 1});
  for (const drives::PowerMode mode : {drives::PowerMode::Active, drives::PowerMode::Idle, drives::PowerMode::Standby,
                                       drives::PowerMode::Sleep, drives::PowerMode::RuntimeSuspended,
                                       drives::PowerMode::Unknown}) {
    // Only Linux disks can be runtime-suspended: the mode has a sample only while a disk is, so
    // the metrics of every other disk stay as they were.
    if (mode == drives::PowerMode::RuntimeSuspended && power != mode) continue;
    Labels withMode = labels;
    withMode.push_back({"mode", std::string(drives::PowerModeName(mode))});
    families_.PowerMode.Samples.push_back({withMode, mode == power ? 1 : 0});
  }
  families_.ReadSkipped.Samples.push_back({labels, skipped ? 1 : 0});
  if (skipped) return;
  families_.Readable.Samples.push_back({labels, snapshot != nullptr ? 1 : 0});
  if (snapshot == nullptr) {
    families_.Health.Samples.push_back({labels, static_cast<int>(health::HealthLevel::Unknown)});
    return;
  }
  families_.Health.Samples.push_back({labels, static_cast<int>(snapshot->Health.Level)});
  if (snapshot->PowerOnHours) {
    constexpr std::int64_t kSecondsPerHour = 3600;
    families_.PowerOnHours.Samples.push_back({labels, static_cast<std::int64_t>(*snapshot->PowerOnHours) * kSecondsPerHour});
  }
  if (snapshot->Status != health::StatusVerdict::Unknown) {
    families_.StatusPassed.Samples.push_back({labels, snapshot->Status == health::StatusVerdict::Passed ? 1 : 0});
  }
  if (snapshot->Temperature) families_.Temperature.Samples.push_back({labels, *snapshot->Temperature});
  if (snapshot->ErrorCount) families_.Errors.Samples.push_back({labels, *snapshot->ErrorCount});
  AddAttributes(*snapshot, labels);
  AddLogs(*snapshot, labels);
}

namespace {

// The device statistics the metrics carry: those that say how the drive wears or fails.
struct HealthStatistic {
  std::uint8_t page;
  std::uint16_t offset;
  const char *label;
};
constexpr HealthStatistic kHealthStatistics[] = {
    {0x01, 0x40, "pending_errors"},
    {0x03, 0x20, "reallocated_sectors"},
    {0x03, 0x38, "reallocation_candidates"},
    {0x04, 0x08, "reported_uncorrectable_errors"},
    {0x05, 0x20, "highest_temperature_celsius"},
    {0x05, 0x28, "lowest_temperature_celsius"},
    {0x06, 0x18, "interface_crc_errors"},
    {0x07, 0x08, "percentage_used"},
};

}  // namespace

void DriveMetrics::AddLogs(const DriveSnapshot &snapshot, const Labels &labels) {
  // The newest finished test of the extended log, else of the SMART one.
  for (auto log = snapshot.SelfTestLogs.rbegin(); log != snapshot.SelfTestLogs.rend(); ++log) {
    if (!log->Read) continue;
    const auto finished = std::find_if(log->Entries.begin(), log->Entries.end(),
                                       [](const SelfTestEntry &e) { return SelfTestPassed(e.Status).has_value(); });
    if (finished == log->Entries.end()) continue;
    families_.SelfTestLastPassed.Samples.push_back({labels, *SelfTestPassed(finished->Status) ? 1 : 0});
    // The log counts power-on hours in 16 bits; the age is taken within them.
    if (snapshot.PowerOnHours && *snapshot.PowerOnHours >= finished->LifetimeHours) {
      const std::int64_t hours = static_cast<std::int64_t>(*snapshot.PowerOnHours - finished->LifetimeHours) % 65536;
      families_.SelfTestLastAge.Samples.push_back({labels, hours * 3600});
    }
    break;
  }
  const logs::AtaLogSet &set = snapshot.Logs;
  if (set.ExtendedErrors.Value) families_.ExtendedErrors.Samples.push_back({labels, set.ExtendedErrors.Value->ErrorCount});
  if (set.Statistics.Value) {
    for (const HealthStatistic &statistic : kHealthStatistics) {
      const std::optional<std::int64_t> value = logs::StatisticValue(set.Statistics.Value->Pages, statistic.page, statistic.offset);
      if (!value) continue;
      Labels withName = labels;
      withName.push_back({"statistic", statistic.label});
      families_.DeviceStatistic.Samples.push_back({withName, *value});
    }
  }
  if (set.Sct.Value && set.Sct.Value->Current) families_.SctTemperature.Samples.push_back({labels, *set.Sct.Value->Current});
}

void DriveMetrics::AddNvmeDrive(const nvme::NvmeDrive &drive, const NvmeSnapshot *snapshot) {
  // Every series carries the serial, as for ATA drives; the health log's ones are these same labels.
  const Labels labels = {{"device", drive.Name}, {"serial", SerialLabel(drive.Serial, drive.Name)}};
  Labels info = {{"device", drive.Name}, {"model", drive.Model}, {"serial", SerialLabel(drive.Serial, drive.Name)},
                 {"firmware", drive.Firmware}};
  if (!drive.OsName.empty()) info.push_back({"os_device", drive.OsName});
  families_.Info.Samples.push_back({info, 1});
  families_.Readable.Samples.push_back({labels, snapshot != nullptr ? 1 : 0});
  if (snapshot == nullptr) {
    families_.Health.Samples.push_back({labels, static_cast<int>(health::HealthLevel::Unknown)});
    return;
  }
  const nvme::NvmeHealthInfo &h = snapshot->Health;
  families_.Health.Samples.push_back({labels, static_cast<int>(snapshot->Verdict.Level)});
  if (const std::optional<int> celsius = Celsius(h.TemperatureKelvin)) {
    families_.Temperature.Samples.push_back({labels, *celsius});
  }
  families_.NvmeCriticalWarning.Samples.push_back({labels, h.CriticalWarning});
  families_.NvmeSpare.Samples.push_back({labels, h.AvailableSpare});
  families_.NvmeSpareThreshold.Samples.push_back({labels, h.AvailableSpareThreshold});
  families_.NvmeUsed.Samples.push_back({labels, h.PercentageUsed});
  if (const std::optional<int> celsius = Celsius(snapshot->Identity.WarningTemperatureKelvin)) {
    families_.NvmeWarningTemperature.Samples.push_back({labels, *celsius});
  }
  // Whole values, beyond 64 bits too: Prometheus reads them as floating point.
  const auto counter = [&](MetricFamily &family, const nvme::Counter128 &value) {
    family.Samples.push_back({labels, value.Decimal()});
  };
  counter(families_.NvmeDataRead, h.DataUnitsRead);
  counter(families_.NvmeDataWritten, h.DataUnitsWritten);
  counter(families_.NvmeHostReads, h.HostReads);
  counter(families_.NvmeHostWrites, h.HostWrites);
  counter(families_.NvmeBusy, InSeconds(h.ControllerBusyMinutes, 60));
  counter(families_.NvmePowerCycles, h.PowerCycles);
  counter(families_.NvmePowerOn, InSeconds(h.PowerOnHours, 3600));
  counter(families_.NvmeUnsafeShutdowns, h.UnsafeShutdowns);
  counter(families_.NvmeMediaErrors, h.MediaErrors);
  counter(families_.NvmeErrorLogEntries, h.ErrorLogEntries);
  if (!snapshot->Logs) return;
  if (const auto &errors = snapshot->Logs->ErrorLog.Value) {
    families_.NvmeErrorLogHeld.Samples.push_back({labels, static_cast<std::int64_t>(errors->Entries.size())});
  }
  const auto &tests = snapshot->Logs->SelfTestLog.Value;
  if (tests && !tests->Results.empty()) {
    const nvme::NvmeSelfTestResult &last = tests->Results.front();
    families_.NvmeSelfTestResult.Samples.push_back({labels, last.Result});
    // A log whose hours run ahead of the health log's gives age 0, not a negative one.
    const std::uint64_t now = h.PowerOnHours.Saturated();
    const std::uint64_t hours = now > last.PowerOnHours ? now - last.PowerOnHours : 0;
    families_.NvmeSelfTestAge.Samples.push_back({labels, InSeconds(nvme::Counter128{hours, 0}, 3600).Decimal()});
  }
}

std::string DriveMetrics::Text() const { return FormatExposition(families_.InOrder()); }

}  // namespace ovix::cli
