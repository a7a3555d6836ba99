// The series of `metrics` for a set of drives, from one snapshot per drive, so
// that `metrics` and `watch --metrics` write the same text.
#pragma once

#include <string>

#include "DriveSnapshot.h"
#include "NvmeSnapshot.h"
#include "PrometheusText.h"

namespace ovix::cli {

// Gathers samples drive by drive and writes them out metric by metric, because the Prometheus text
// format wants all the lines of one metric together. The constructor records the drive count, each
// AddDrive or AddNvmeDrive call appends to the shared families_, and Text formats whatever has
// been gathered so far. Nothing is ever cleared, so each round of reads needs a new object, and
// adding a drive twice would repeat its series.
class DriveMetrics {
 public:
  // The count is exported as given and is not checked against the number of drives added later.
  explicit DriveMetrics(int driveCount);
  // One drive's series, labelled by its number and serial; `snapshot` is null when the drive could
  // not be read. Its OS device ("/dev/sda"), where there is one, goes on the identification series.
  // A drive the power policy left asleep (`skipped`) has its identification and power series only,
  // so that the others go stale instead of saying it failed.
  void AddDrive(int number, const drives::DriveEntry &drive, const DriveSnapshot *snapshot,
                drives::PowerMode power = drives::PowerMode::Unknown, bool skipped = false);
  // One NVMe drive's series: the drive-wide ones under device="nvmeN", the health log's under
  // device and serial. `snapshot` is null when the drive could not be read.
  void AddNvmeDrive(const nvme::NvmeDrive &drive, const NvmeSnapshot *snapshot);
  // The Prometheus text of every drive added.
  std::string Text() const;

 private:
  // Each member starts with its name, help text, type and an empty sample list. A new family must
  // also be listed in InOrder, or its samples are gathered but never written.
  struct DriveFamilies {
    MetricFamily Drives{"ovixsmart_drives", "Drives found.", "gauge", {}};
    // The descriptive labels (model, firmware, OS device, family) stay on this one series, so a
    // change in them does not start new series for the measurements. An OS device or family that
    // is not known is left out.
    MetricFamily Info{"ovixsmart_drive_info", "Identification of a drive; always 1.", "gauge", {}};
    MetricFamily Readable{
        "ovixsmart_drive_readable", "1 when the drive's S.M.A.R.T. data could be read, else 0.", "gauge", {}};
    // An ATA drive gets one sample per mode, five in all, or six while it is runtime-suspended.
    // NVMe drives get none.
    MetricFamily PowerMode{"ovixsmart_power_mode",
                           "The drive's power mode as CHECK POWER MODE found it: 1 for the mode in the label, else 0 "
                           "(unknown: not asked, as with --power-mode never, or not answered).",
                           "gauge",
                           {}};
    // When this is 1, AddDrive stops right after it, so Readable, Health and the families filled
    // later get no sample for that drive.
    MetricFamily ReadSkipped{"ovixsmart_read_skipped",
                             "1 when the drive was left unread because of its power mode (--power-mode), else 0.",
                             "gauge",
                             {}};
    // The sample is the HealthLevel enumerator cast to int, so its values must keep matching this
    // help text. They are not the exit statuses.
    MetricFamily Health{
        "ovixsmart_health", "Health verdict: 0 good, 1 caution, 2 bad, 3 unknown (unreadable).", "gauge", {}};
    // No sample when the status is Unknown, so that 0 always means the drive reported a failure.
    MetricFamily StatusPassed{"ovixsmart_smart_status_passed",
                              "1 when the drive's own status says no threshold "
                              "is exceeded, 0 when it says one is.",
                              "gauge",
                              {}};
    // NVMe drives add to this family too, with the health log's kelvin value turned into Celsius.
    MetricFamily Temperature{"ovixsmart_temperature_celsius",
                             "Drive temperature (attribute 194, else the "
                             "airflow temperature of attribute 190).",
                             "gauge",
                             {}};
    // Hours are widened to 64 bits before the multiplication by 3600; 10 hours give 36000.
    MetricFamily PowerOnHours{"ovixsmart_power_on_seconds_total",
                              "Power-on time in seconds, whole hours (attribute 9, read in the unit the drive "
                              "database gives it).",
                              "counter",
                              {}};
    MetricFamily Errors{"ovixsmart_logged_errors_total", "Errors the drive has logged over its life.", "counter", {}};
    // This and the other attribute families share the labels attribute_id and attribute_name.
    // Slots with ID 0 are empty and are skipped.
    MetricFamily Value{"ovixsmart_attribute_value", "Current normalised value of an attribute.", "gauge", {}};
    MetricFamily Worst{"ovixsmart_attribute_worst", "Worst normalised value an attribute has had.", "gauge", {}};
    MetricFamily Threshold{
        "ovixsmart_attribute_threshold", "The drive's failure threshold for an attribute.", "gauge", {}};
    MetricFamily Raw{"ovixsmart_attribute_raw", "Raw value of an attribute (all 48 bits).", "gauge", {}};
    // Has samples only when the user set a warning limit; a 0 without one would suggest a check
    // that was not made.
    MetricFamily BelowWarning{"ovixsmart_attribute_below_warning_limit",
                              "1 when an attribute's value is below the warning limit, else 0.",
                              "gauge",
                              {}};
    MetricFamily BelowThreshold{"ovixsmart_attribute_below_threshold",
                                "1 when an attribute's value is below the drive's threshold (predicted "
                                "failure), else 0.",
                                "gauge",
                                {}};

    // The logs are searched from the last to the first, and the first readable one with a finished
    // test decides. Entries without a pass or fail result are passed over.
    MetricFamily SelfTestLastPassed{"ovixsmart_self_test_last_passed",
                                    "1 when the newest finished self-test in the drive's log passed, 0 when it failed.",
                                    "gauge",
                                    {}};
    // The age is taken modulo 65536 because the log's hour count wraps. At 70000 hours, a test
    // logged at 4000 gives 66000 % 65536 = 464 hours, or 1670400 seconds.
    MetricFamily SelfTestLastAge{"ovixsmart_self_test_last_age_seconds",
                                 "Power-on time since the newest finished self-test in the drive's log (whole hours).",
                                 "gauge",
                                 {}};
    MetricFamily ExtendedErrors{"ovixsmart_extended_logged_errors_total",
                                "Errors the drive's extended comprehensive error log counts.", "counter", {}};
    // One sample for each entry of kHealthStatistics that the drive reports; a statistic without a
    // value is left out, not written as 0.
    MetricFamily DeviceStatistic{"ovixsmart_device_statistic",
                                 "A device statistic that matters for health (label statistic), as the drive keeps it.",
                                 "gauge",
                                 {}};
    // Kept apart from Temperature because a drive can give both, and two samples with the same
    // name and labels would clash.
    MetricFamily SctTemperature{"ovixsmart_sct_temperature_celsius", "The drive's temperature as SCT status gives it.",
                                "gauge", {}};
    MetricFamily NvmeCriticalWarning{"ovixsmart_nvme_critical_warning",
                                     "The NVMe controller's critical-warning bits (0: none).", "gauge", {}};
    MetricFamily NvmeSpare{"ovixsmart_nvme_available_spare_percent", "Spare capacity left, in percent.", "gauge", {}};
    MetricFamily NvmeSpareThreshold{"ovixsmart_nvme_available_spare_threshold_percent",
                                    "The spare capacity below which the controller warns, in percent.", "gauge", {}};
    MetricFamily NvmeUsed{"ovixsmart_nvme_percentage_used",
                          "Rated endurance used, in percent (may exceed 100).", "gauge", {}};
    MetricFamily NvmeWarningTemperature{"ovixsmart_nvme_warning_temperature_celsius",
                                        "The controller's warning temperature threshold (WCTEMP).", "gauge", {}};
    // The NVMe counters are 128 bits wide and go out as decimal text, so large values are not cut
    // to 64 bits.
    MetricFamily NvmeDataRead{"ovixsmart_nvme_data_units_read_total",
                              "Data read by the host, in units of 512,000 bytes.", "counter", {}};
    MetricFamily NvmeDataWritten{"ovixsmart_nvme_data_units_written_total",
                                 "Data written by the host, in units of 512,000 bytes.", "counter", {}};
    MetricFamily NvmeHostReads{"ovixsmart_nvme_host_reads_total", "Read commands completed.", "counter", {}};
    MetricFamily NvmeHostWrites{"ovixsmart_nvme_host_writes_total", "Write commands completed.", "counter", {}};
    // Minutes times 60, held at 2^128 - 1 on overflow; a wrapped value would look to Prometheus
    // like a counter reset.
    MetricFamily NvmeBusy{"ovixsmart_nvme_controller_busy_seconds_total",
                          "Time the controller was busy (counted by the controller in minutes).", "counter", {}};
    MetricFamily NvmePowerCycles{"ovixsmart_nvme_power_cycles_total", "Power cycles.", "counter", {}};
    MetricFamily NvmePowerOn{"ovixsmart_nvme_power_on_seconds_total",
                             "Power-on time (counted by the controller in hours).", "counter", {}};
    MetricFamily NvmeUnsafeShutdowns{"ovixsmart_nvme_unsafe_shutdowns_total", "Unsafe shutdowns.", "counter", {}};
    MetricFamily NvmeMediaErrors{"ovixsmart_nvme_media_errors_total",
                                 "Unrecovered data integrity errors the controller found.", "counter", {}};
    MetricFamily NvmeErrorLogEntries{"ovixsmart_nvme_error_log_entries_total",
                                     "Entries the controller has made in its error log.", "counter", {}};
    // A gauge, since it is the number of entries held at the moment, while the counter above gives
    // the total made.
    MetricFamily NvmeErrorLogHeld{"ovixsmart_nvme_error_information_log_entries",
                                  "Entries of the error-information log that hold an error now.", "gauge", {}};
    // Taken from the first entry of the log whatever its result, so an aborted test counts here,
    // unlike in the ATA family. An empty log gives no sample.
    MetricFamily NvmeSelfTestResult{"ovixsmart_nvme_self_test_last_result",
                                    "The newest result in the device self-test log (0: no error; 5, 6, 7: failed; "
                                    "1-4, 8, 9: aborted).",
                                    "gauge", {}};
    // With 100 power-on hours, a test at hour 90 gives 36000 seconds; one at hour 105 gives 0.
    MetricFamily NvmeSelfTestAge{"ovixsmart_nvme_self_test_last_age_seconds",
                                 "Power-on time since the newest self-test in the log ran (counted in hours).", "gauge",
                                 {}};

    // Sets the order of the metrics in the text. It returns copies, so formatting leaves the
    // gathered samples as they were.
    std::vector<MetricFamily> InOrder() const {
      return {Drives,
              Info,
              Readable,
              PowerMode,
              ReadSkipped,
              Health,
              StatusPassed,
              Temperature,
              PowerOnHours,
              Errors,
              Value,
              Worst,
              Threshold,
              Raw,
              BelowWarning,
              BelowThreshold,
              SelfTestLastPassed,
              SelfTestLastAge,
              ExtendedErrors,
              DeviceStatistic,
              SctTemperature,
              NvmeCriticalWarning,
              NvmeSpare,
              NvmeSpareThreshold,
              NvmeUsed,
              NvmeWarningTemperature,
              NvmeDataRead,
              NvmeDataWritten,
              NvmeHostReads,
              NvmeHostWrites,
              NvmeBusy,
              NvmePowerCycles,
              NvmePowerOn,
              NvmeUnsafeShutdowns,
              NvmeMediaErrors,
              NvmeErrorLogEntries,
              NvmeErrorLogHeld,
              NvmeSelfTestResult,
              NvmeSelfTestAge};
    }
  };

  // The series of the drive's logs, when the read brought them.
  void AddLogs(const DriveSnapshot &snapshot, const std::vector<std::pair<std::string, std::string>> &drive);
  // Called only once a snapshot is known to exist. When an ID repeats, its first slot is used,
  // which keeps label sets unique within a drive.
  void AddAttributes(const DriveSnapshot &snapshot, const std::vector<std::pair<std::string, std::string>> &drive);

  DriveFamilies families_;
};

}  // namespace ovix::cli
