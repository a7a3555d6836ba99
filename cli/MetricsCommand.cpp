// metrics: every drive in the Prometheus text format, for node_exporter's
// textfile collector. Health is in the series; the command fails only when
// nothing could be read or written.
#include <iostream>

#include "Commands.h"
#include "DriveMetrics.h"
#include "OvixPlatform.h"
#include "DriveSnapshot.h"
#include "FileOutput.h"

namespace ovix::cli {

int RunMetrics(CommandContext &context) {
  DriveSession &session = context.session;
  const int count = session.DriveCount();
  const std::vector<nvme::NvmeDrive> &nvmeDrives = session.NvmeDrives();
  DriveMetrics metrics(count + static_cast<int>(nvmeDrives.size()));
  int readable = 0;
  for (int number = 0; number < count; ++number) {
    session.SwitchTo(number);
    const std::optional<Evaluation> evaluation = session.TryEvaluate();
    std::optional<DriveSnapshot> snapshot;
    if (evaluation) {
      snapshot = TakeSnapshot(session, *evaluation);
      ++readable;
    } else {
      context.err << "ovixsmart: " << session.DescribeReadFailure() << '\n';
    }
    metrics.AddDrive(number, *session.Smart().GetDriveInfo(number), snapshot ? &*snapshot : nullptr,
                     ovix::platform::DeviceName(number));
  }

  for (const nvme::NvmeDrive &drive : nvmeDrives) {
    std::string failure;
    const std::optional<NvmeSnapshot> snapshot = TryReadNvme(drive, failure);
    if (snapshot) {
      ++readable;
    } else {
      context.err << "ovixsmart: " << failure << '\n';
    }
    metrics.AddNvmeDrive(drive, snapshot ? &*snapshot : nullptr);
  }

  const std::string text = metrics.Text();
  const std::optional<std::string> &output = context.options.OutputFile;
  if (output && *output != "-") {
    ReplaceFileAtomically(*output, text);
  } else {
    context.out << text;
  }
  if (nvmeDrives.empty()) session.RequireDrives();
  if (readable == 0) throw CliError(kExitNoDrive, "no drive could be read");
  return kExitOk;
}

}  // namespace ovix::cli
