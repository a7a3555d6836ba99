// metrics: every drive in the Prometheus text format, for node_exporter's textfile collector.
// Health is in the series; the command fails only when nothing could be read or written.
#include <iostream>
#include <set>

#include "Commands.h"
#include "DriveSnapshot.h"
#include "FileOutput.h"
#include "PrometheusText.h"

namespace ovix::cli {

namespace {

using Labels = std::vector<std::pair<std::string, std::string>>;

struct DriveFamilies {
  MetricFamily Drives{"ovixsmart_drives", "Drives found.", "gauge", {}};
  MetricFamily Info{"ovixsmart_drive_info", "Identification of a drive; always 1.", "gauge", {}};
  MetricFamily Readable{"ovixsmart_drive_readable", "1 when the drive's S.M.A.R.T. data could be read, else 0.",
                        "gauge", {}};
  MetricFamily Health{"ovixsmart_health", "Health verdict: 0 good, 1 caution, 2 bad, 3 unknown (unreadable).",
                      "gauge", {}};
  MetricFamily StatusPassed{"ovixsmart_smart_status_passed",
                            "1 when the drive's own status says no threshold is exceeded, 0 when it says one is.",
                            "gauge", {}};
  MetricFamily Temperature{"ovixsmart_temperature_celsius",
                           "Drive temperature (attribute 194, else the airflow temperature of attribute 190).",
                           "gauge", {}};
  MetricFamily Errors{"ovixsmart_logged_errors_total", "Errors the drive has logged over its life.", "counter", {}};
  MetricFamily Value{"ovixsmart_attribute_value", "Current normalised value of an attribute.", "gauge", {}};
  MetricFamily Worst{"ovixsmart_attribute_worst", "Worst normalised value an attribute has had.", "gauge", {}};
  MetricFamily Threshold{"ovixsmart_attribute_threshold", "The drive's failure threshold for an attribute.", "gauge",
                         {}};
  MetricFamily Raw{"ovixsmart_attribute_raw", "Raw value of an attribute (all 48 bits).", "gauge", {}};
  MetricFamily BelowWarning{"ovixsmart_attribute_below_warning_limit",
                            "1 when an attribute's value is below the warning limit, else 0.", "gauge", {}};
  MetricFamily BelowThreshold{"ovixsmart_attribute_below_threshold",
                              "1 when an attribute's value is below the drive's threshold (predicted failure), else 0.",
                              "gauge", {}};

  std::vector<MetricFamily> InOrder() const {
    return {Drives, Info,  Readable, Health,    StatusPassed, Temperature,  Errors,
            Value,  Worst, Threshold, Raw, BelowWarning, BelowThreshold};
  }
};

void AddAttributes(const DriveSnapshot& snapshot, const std::string& device, DriveFamilies& families) {
  // Two series with the same labels would make the collector drop the whole file; a drive that
  // repeats an ID is reported with its first slot of that ID.
  std::set<std::uint32_t> seen;
  for (const AttributeRow& row : snapshot.Slots) {
    const OvixSmartValueInfo& info = row.Info;
    if (info.Id == 0 || !seen.insert(info.Id).second) continue;
    const Labels labels = {{"device", device}, {"attribute_id", std::to_string(info.Id)}, {"attribute_name", row.Name}};
    families.Value.Samples.push_back({labels, info.Value});
    families.Worst.Samples.push_back({labels, info.Worst});
    families.Threshold.Samples.push_back({labels, info.Limit});
    families.Raw.Samples.push_back({labels, static_cast<std::int64_t>(row.Raw)});
    // Without a warning limit of the user's nothing is marked, so the series is left out.
    if (snapshot.WarningLimit) families.BelowWarning.Samples.push_back({labels, row.Verdict.BelowWarning ? 1 : 0});
    families.BelowThreshold.Samples.push_back({labels, row.Verdict.BelowLimit ? 1 : 0});
  }
}

// Adds one drive's series; false when it could not be read.
bool AddDrive(CommandContext& context, int number, DriveFamilies& families) {
  DriveSession& session = context.session;
  const std::string device = std::to_string(number);
  const OvixDriveInfo* drive = session.Smart().GetDriveInfo(number);
  families.Info.Samples.push_back(
      {{{"device", device}, {"model", drive->Model}, {"serial", drive->Serial}, {"firmware", drive->Firmware}}, 1});

  session.SwitchTo(number);
  const std::optional<Evaluation> evaluation = session.TryEvaluate();
  families.Readable.Samples.push_back({{{"device", device}}, evaluation ? 1 : 0});
  if (!evaluation) {
    families.Health.Samples.push_back({{{"device", device}}, static_cast<int>(health::HealthLevel::Unknown)});
    context.err << "ovixsmart: " << session.DescribeReadFailure() << '\n';
    return false;
  }
  const DriveSnapshot snapshot = TakeSnapshot(session, *evaluation);
  families.Health.Samples.push_back({{{"device", device}}, static_cast<int>(snapshot.Health.Level)});
  if (snapshot.Status != health::StatusVerdict::Unknown) {
    families.StatusPassed.Samples.push_back(
        {{{"device", device}}, snapshot.Status == health::StatusVerdict::Passed ? 1 : 0});
  }
  if (snapshot.Temperature) families.Temperature.Samples.push_back({{{"device", device}}, *snapshot.Temperature});
  if (snapshot.ErrorCount) families.Errors.Samples.push_back({{{"device", device}}, *snapshot.ErrorCount});
  AddAttributes(snapshot, device, families);
  return true;
}

}  // namespace

int RunMetrics(CommandContext& context) {
  DriveSession& session = context.session;
  DriveFamilies families;
  const int count = session.DriveCount();
  families.Drives.Samples.push_back({{}, count});
  int readable = 0;
  for (int number = 0; number < count; ++number) readable += AddDrive(context, number, families) ? 1 : 0;

  const std::string text = FormatExposition(families.InOrder());
  const std::optional<std::string>& output = context.options.OutputFile;
  if (output && *output != "-") {
    ReplaceFileAtomically(*output, text);
  } else {
    context.out << text;
  }
  session.RequireDrives();
  if (readable == 0) throw CliError(kExitNoDrive, "no drive could be read");
  return kExitOk;
}

}  // namespace ovix::cli
