// watch: the long-running command, wired to the system clock, the local
// calendar, the state folder and the --exec program.
#include "WatchCommand.h"

#include "Calendar.h"
#include "DriveSetSource.h"
#include "ExitCodes.h"
#include "RequestTrace.h"
#include "StateStore.h"
#include "ToolDrives.h"
#include "Watcher.h"
#ifdef OVIX_WITH_HISTORY
#include "HistoryRecorder.h"
#endif

namespace ovix::cli {

namespace {

// Turns the parsed options into settings, builds the services the watch loop needs and runs that
// loop to its exit status. RunWatch owns the services as locals and Watcher gets them by reference
// or pointer, so they are declared first and outlive it. The exec program and the history store
// are optional: a null pointer tells Watcher to do without them.
WatchSettings SettingsFrom(const Options &options) {
  WatchSettings settings;
  settings.IntervalSeconds = options.IntervalRoundSeconds;
  settings.Once = options.Once;
  settings.Rules.RemindSeconds = options.RemindSeconds;
  settings.MetricsFile = options.MetricsFile;
  settings.WarningLimit = options.WarningLimit;
  settings.Power = PolicyFor(options);
  settings.MaxSkips = options.MaxSkips;
  // A schedule that does not parse stops the command with the usage exit status before any drive
  // is touched, because SettingsFrom is the first thing RunWatch calls.
  for (const std::string &text : options.SelfTestSchedules) {
    try {
      settings.SelfTests.push_back(ParseSelfTestSchedule(text));
    } catch (const std::invalid_argument &error) {
      throw CliError(kExitUsage, error.what());
    }
  }
  return settings;
}

}  // namespace

int RunWatch(const Options &options, std::ostream &err) {
  WatchSettings settings = SettingsFrom(options);
  const StateStore store(options.StateFolder.empty() ? DefaultStateFolder() : options.StateFolder);
  DriveSetSource drives(options);
  RequestTrace trace(options.Trace, err);
  if (trace.Enabled()) drives.SetObserver(trace.AtaObserver(), trace.NvmeObserver());
  SystemWatchClock clock;
  const LocalCalendar calendar;
  WatchLog log(err, options.Verbose);
  std::optional<ExecRunner> exec;
  if (!options.ExecProgram.empty()) {
    const auto timeout = std::chrono::milliseconds(static_cast<long long>(options.ExecTimeoutSeconds * 1000));
    // The callback holds the clock by reference, so a stop request also ends the wait for a
    // running program; the clock must stay declared before the runner.
    exec.emplace(options.ExecProgram, timeout, [&clock] { return clock.StopRequested(); });
  }
  WatchHistory *history = nullptr;
  std::string historyNote;
#ifdef OVIX_WITH_HISTORY
  std::optional<HistoryRecorder> recorder;
  if (!options.NoHistory) {
    const std::string file = options.HistoryFile.empty() ? DefaultHistoryFile(store.Folder()) : options.HistoryFile;
    recorder.emplace(file, history::RetentionPolicy{options.FullResolutionDays, options.KeepDays},
                     [&log](int priority, const std::string &text) { log.Write(priority, text); });
    // Stays null with NoHistory or in a build without the store, and Watcher then skips its
    // history calls.
    history = &*recorder;
    historyNote = "; history in " + file;
  }
#endif
  Watcher watcher(std::move(settings), {drives, clock, calendar, store, exec ? &*exec : nullptr, log, history});
  // A single round logs neither the start line nor the stop line.
  if (!options.Once) {
    log.Write(6, "watching " + (drives.Where().empty() ? std::string("the machine's drives") : drives.Where()) +
                     " every " + std::to_string(options.IntervalRoundSeconds) + " s; state in " + store.Folder() +
                     historyNote);
  }
  const int status = watcher.Run();
  if (!options.Once) log.Write(6, "stopped");
  return status;
}

}  // namespace ovix::cli
