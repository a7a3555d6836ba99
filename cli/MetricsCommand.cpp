// metrics: every drive in the Prometheus text format, for node_exporter's
// textfile collector. Health is in the series; the command fails only when
// nothing could be read or written.
#include <iostream>

#include "Commands.h"
#include "DriveMetrics.h"
#include "DriveSnapshot.h"
#include "FileOutput.h"

namespace ovix::cli {

int RunMetrics(CommandContext &context) {
  DriveSession &session = context.session;
  const int count = session.DriveCount();
  DriveMetrics metrics(count);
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
    metrics.AddDrive(number, *session.Smart().GetDriveInfo(number), snapshot ? &*snapshot : nullptr);
  }

  const std::string text = metrics.Text();
  const std::optional<std::string> &output = context.options.OutputFile;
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
