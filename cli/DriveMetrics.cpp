// Builds the metric families of `metrics` from drive snapshots.
#include "DriveMetrics.h"

#include <set>

namespace ovix::cli {

namespace {

using Labels = std::vector<std::pair<std::string, std::string>>;

}  // namespace

void DriveMetrics::AddAttributes(const DriveSnapshot &snapshot, const std::string &device) {
  // Two series with the same labels would make the collector drop the whole
  // file; a drive that repeats an ID is reported with its first slot of that
  // ID.
  std::set<std::uint32_t> seen;
  for (const AttributeRow &row : snapshot.Slots) {
    const OvixSmartValueInfo &info = row.Info;
    if (info.Id == 0 || !seen.insert(info.Id).second) continue;
    const Labels labels = {{"device", device}, {"attribute_id", std::to_string(info.Id)}, {"attribute_name", row.Name}};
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

void DriveMetrics::AddDrive(int number, const OvixDriveInfo &drive, const DriveSnapshot *snapshot) {
  const std::string device = std::to_string(number);
  families_.Info.Samples.push_back(
      {{{"device", device}, {"model", drive.Model}, {"serial", drive.Serial}, {"firmware", drive.Firmware}}, 1});
  families_.Readable.Samples.push_back({{{"device", device}}, snapshot != nullptr ? 1 : 0});
  if (snapshot == nullptr) {
    families_.Health.Samples.push_back({{{"device", device}}, static_cast<int>(health::HealthLevel::Unknown)});
    return;
  }
  families_.Health.Samples.push_back({{{"device", device}}, static_cast<int>(snapshot->Health.Level)});
  if (snapshot->Status != health::StatusVerdict::Unknown) {
    families_.StatusPassed.Samples.push_back(
        {{{"device", device}}, snapshot->Status == health::StatusVerdict::Passed ? 1 : 0});
  }
  if (snapshot->Temperature) families_.Temperature.Samples.push_back({{{"device", device}}, *snapshot->Temperature});
  if (snapshot->ErrorCount) families_.Errors.Samples.push_back({{{"device", device}}, *snapshot->ErrorCount});
  AddAttributes(*snapshot, device);
}

std::string DriveMetrics::Text() const { return FormatExposition(families_.InOrder()); }

}  // namespace ovix::cli
