// The commands of ovixsmart; each returns its exit status or throws CliError.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "ToolDrives.h"
#include "Options.h"
#include "RequestTrace.h"

namespace ovix::cli {

struct CommandContext {
  const Options& options;
  ToolDrives& drives;
  std::ostream& out;
  std::ostream& err;
  RequestTrace& trace;
  bool outIsTerminal = false;
};

int RunList(CommandContext& context);
int RunShow(CommandContext& context);
int RunReport(CommandContext& context);
int RunCsv(CommandContext& context);
int RunSelfTest(CommandContext& context);
int RunSelfTestStatus(CommandContext& context);
int RunTrack(CommandContext& context);
int RunMetrics(CommandContext& context);

// track's account of the changes since the accepted values: a line each and their count, or that
// there was none.
void PrintTrackChanges(std::ostream& out, const std::vector<std::string>& changes);

// Runs the command the options name.
int RunCommand(CommandContext& context);

}  // namespace ovix::cli
