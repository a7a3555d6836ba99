// The series of `metrics` for a set of drives, from one snapshot per drive, so
// that `metrics` and `watch --metrics` write the same text.
#pragma once

#include <string>

#include "DriveSnapshot.h"
#include "PrometheusText.h"

namespace ovix::cli {

class DriveMetrics {
 public:
  explicit DriveMetrics(int driveCount);
  // One drive's series; `snapshot` is null when the drive could not be read.
  void AddDrive(int number, const OvixDriveInfo &drive, const DriveSnapshot *snapshot);
  // The Prometheus text of every drive added.
  std::string Text() const;

 private:
  struct DriveFamilies {
    MetricFamily Drives{"ovixsmart_drives", "Drives found.", "gauge", {}};
    MetricFamily Info{"ovixsmart_drive_info", "Identification of a drive; always 1.", "gauge", {}};
    MetricFamily Readable{
        "ovixsmart_drive_readable", "1 when the drive's S.M.A.R.T. data could be read, else 0.", "gauge", {}};
    MetricFamily Health{
        "ovixsmart_health", "Health verdict: 0 good, 1 caution, 2 bad, 3 unknown (unreadable).", "gauge", {}};
    MetricFamily StatusPassed{"ovixsmart_smart_status_passed",
                              "1 when the drive's own status says no threshold "
                              "is exceeded, 0 when it says one is.",
                              "gauge",
                              {}};
    MetricFamily Temperature{"ovixsmart_temperature_celsius",
                             "Drive temperature (attribute 194, else the "
                             "airflow temperature of attribute 190).",
                             "gauge",
                             {}};
    MetricFamily Errors{"ovixsmart_logged_errors_total", "Errors the drive has logged over its life.", "counter", {}};
    MetricFamily Value{"ovixsmart_attribute_value", "Current normalised value of an attribute.", "gauge", {}};
    MetricFamily Worst{"ovixsmart_attribute_worst", "Worst normalised value an attribute has had.", "gauge", {}};
    MetricFamily Threshold{
        "ovixsmart_attribute_threshold", "The drive's failure threshold for an attribute.", "gauge", {}};
    MetricFamily Raw{"ovixsmart_attribute_raw", "Raw value of an attribute (all 48 bits).", "gauge", {}};
    MetricFamily BelowWarning{"ovixsmart_attribute_below_warning_limit",
                              "1 when an attribute's value is below the warning limit, else 0.",
                              "gauge",
                              {}};
    MetricFamily BelowThreshold{"ovixsmart_attribute_below_threshold",
                                "1 when an attribute's value is below the drive's threshold (predicted "
                                "failure), else 0.",
                                "gauge",
                                {}};

    std::vector<MetricFamily> InOrder() const {
      return {Drives, Info,  Readable,  Health, StatusPassed, Temperature,   Errors,
              Value,  Worst, Threshold, Raw,    BelowWarning, BelowThreshold};
    }
  };

  void AddAttributes(const DriveSnapshot &snapshot, const std::string &device);

  DriveFamilies families_;
};

}  // namespace ovix::cli
