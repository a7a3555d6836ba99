// Command dispatch and the one place where failures become messages and exit statuses.
#include "RunTool.h"

#include <string_view>

#include "Commands.h"
#include "DriveText.h"
#include "FileOutput.h"
#include "JsonOutput.h"
#include "SysUtils.h"
#include "ToolDriveDatabase.h"
#include "UsbBridgePolicy.h"
#include "WatchCommand.h"
#ifdef OVIX_WITH_HISTORY
#include "HistoryCommands.h"
#endif

namespace ovix::cli {

namespace {

struct CommandEntry {
  std::string_view Name;
  int (*Run)(CommandContext&);
};

constexpr CommandEntry kCommands[] = {
    {"list", RunList},
    {"show", RunShow},
    {"report", RunReport},
    {"csv", RunCsv},
    {"selftest", RunSelfTest},
    {"selftest-status", RunSelfTestStatus},
    {"track", RunTrack},
    {"metrics", RunMetrics},
#ifdef OVIX_WITH_HISTORY
    {"record", RunRecord},
    {"history", RunHistory},
    {"ack", RunAck},
#endif
};

// history and ack reach a drive that is gone by serial:TEXT, which names no drive found now.
bool NamesStoredDrive(const Options& options) {
  return (options.Command == "history" || options.Command == "ack") && options.DriveName &&
         options.DriveName->starts_with("serial:");
}

}  // namespace

int RunCommand(CommandContext& context) {
  for (const CommandEntry& entry : kCommands) {
    if (entry.Name == context.options.Command) return entry.Run(context);
  }
  throw CliError(kExitUsage, "unknown command '" + context.options.Command + "'");
}

int RunTool(const Options& options, std::ostream& out, std::ostream& err, bool outIsTerminal) {
  RequestTrace trace(options.Trace, err);
  int status = kExitOk;
  std::string failure;  // as shown on a terminal
  try {
    ChooseDriveDatabase(options.DriveDatabaseFile, &err);
    UseBridgeOptions(options);
    if (options.Command == "watch") {
      // watch chooses and reloads its drive set itself, and discovers the drives every round.
      status = RunWatch(options, err);
    } else {
      Options driveOptions = options;
      if (NamesStoredDrive(options)) driveOptions.DriveName.reset();
      ToolDrives drives(driveOptions, &err, &trace);
      if (const int leftOut = drives.DrivesLeftOut(); leftOut > 0) {
        err << "ovixsmart: note: " << leftOut << (leftOut == 1 ? " drive file" : " drive files")
            << " left out: drives are numbered 0 to 255, so only the first 256 in name order are read\n";
      }
      CommandContext context{options, drives, out, err, trace, outIsTerminal};
      status = RunCommand(context);
    }
  } catch (const CliError& error) {
    failure = ForDisplayOsText(error.what());
    status = error.Code();
  } catch (const Exception& error) {
    // The component's file errors: a report or last-values file that cannot be written or read.
    failure = ForDisplayOsText(DescribeFileError(error));
    status = kExitFile;
  }
  if (!failure.empty()) {
    err << "ovixsmart: " << failure << '\n';
    if (options.Json) PrintFailureJson(options.Command, {failure}, status, out, outIsTerminal);
  }
  out.flush();
  // `err` may not outlive this run; the database stays loaded for the next run in this process.
  ChooseDriveDatabase(options.DriveDatabaseFile);
  return status;
}

}  // namespace ovix::cli
