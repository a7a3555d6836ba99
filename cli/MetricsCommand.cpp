// metrics: every drive in the Prometheus text format, for node_exporter's
// textfile collector. Health is in the series; the command fails only when
// nothing could be read or written.
#include <iostream>

#include "Commands.h"
#include "DriveMetrics.h"
#include "AtaLogReads.h"
#include "DriveSnapshot.h"
#include "FileOutput.h"
#ifdef OVIX_WITH_HISTORY
#include "Acknowledgements.h"
#endif

namespace ovix::cli {

int RunMetrics(CommandContext &context) {
  ToolDrives &drives = context.drives;
  const int count = drives.DriveCount();
  const std::vector<nvme::NvmeDrive> &nvmeDrives = drives.NvmeDrives();
  DriveMetrics metrics(count + static_cast<int>(nvmeDrives.size()));
  // Drives whose caution is acknowledged in the history store; the family is left out without one.
  MetricFamily acknowledged{"ovixsmart_acknowledged",
                            "1 when the drive's caution is acknowledged (ovixsmart ack) and no counter grew since.",
                            "gauge",
                            {}};
  int readable = 0;
  int skipped = 0;  // left asleep: not read, and not failed
  for (int number = 0; number < count; ++number) {
    // The logs' series read what they need, and nothing a drive lacks.
    const AtaDriveRead read = drives.Read(number, false, {}, logs::MetricsAtaLogReads());
    std::optional<DriveSnapshot> snapshot;
    if (read.Tests) {
      snapshot = TakeSnapshot(drives, read);
      ++readable;
#ifdef OVIX_WITH_HISTORY
      if (AcknowledgedAt(context.options, *snapshot)) {
        const std::string device = std::to_string(number);
        acknowledged.Samples.push_back({{{"device", device}, {"serial", snapshot->Serial}}, 1});
      }
#endif
    } else if (read.Reading.Skipped) {
      ++skipped;
    } else {
      context.err << "ovixsmart: " << drives.DescribeReadFailure(read) << '\n';
    }
    metrics.AddDrive(number, drives.Entry(number), snapshot ? &*snapshot : nullptr, read.Reading.Power,
                     read.Reading.Skipped);
  }

  for (const nvme::NvmeDrive &drive : nvmeDrives) {
    std::string failure;
    // The series need the error log and the self-test log, not the thresholds.
    const std::optional<NvmeSnapshot> snapshot =
        TryReadNvme(drives.Set(), drive, failure, nvme::NvmeLogChoice{true, true, false});
    if (snapshot) {
      ++readable;
    } else {
      context.err << "ovixsmart: " << failure << '\n';
    }
    metrics.AddNvmeDrive(drive, snapshot ? &*snapshot : nullptr);
  }

  const std::string text = metrics.Text() + FormatExposition({acknowledged});
  const std::optional<std::string> &output = context.options.OutputFile;
  if (output && *output != "-") {
    ReplaceFileAtomically(*output, text);
  } else {
    context.out << text;
  }
  if (nvmeDrives.empty()) drives.RequireDrives();
  if (readable == 0 && skipped == 0) throw CliError(kExitNoDrive, "no drive could be read");
  return kExitOk;
}

}  // namespace ovix::cli
