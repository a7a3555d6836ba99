// The watch loop: each round rediscovers the drives, reads each once, compares
// it with what is remembered of it, reports and acts on transitions only,
// starts scheduled self-tests and writes the metrics file; between rounds it
// sleeps until the interval is over, a hang-up or a stop.
#pragma once

#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "DriveObservation.h"
#include "DriveSetSource.h"
#include "DriveState.h"
#include "ExecRunner.h"
#include "SelfTestSchedule.h"
#include "StateStore.h"
#include "Transitions.h"
#include "WatchHistory.h"
#include "WatchClock.h"
#include "WatchLog.h"

namespace ovix::cli {

class DriveMetrics;
class ToolDrives;

struct WatchSettings {
  EpochSeconds IntervalSeconds = 1800;
  bool Once = false;
  AssessmentRules Rules;
  std::string MetricsFile;  // empty: none
  std::vector<SelfTestSchedule> SelfTests;
  std::optional<int> WarningLimit;
  drives::PowerPolicy Power = drives::PowerPolicy::Standby;  // --power-mode
  int MaxSkips = 0;  // --max-skips; 0: a drive left asleep is never read anyway
};

// What the watcher works with; tests put a simulated clock and a UTC calendar
// in.
struct WatchServices {
  DriveSetSource &Drives;
  WatchClock &Clock;
  const Calendar &Dates;
  const StateStore &Store;
  const ExecRunner *Exec;  // null: no --exec
  WatchLog &Log;
  WatchHistory *History = nullptr;  // null: no history store
};

struct RoundResult {
  int Drives = 0;
  WatchLevel Worst = WatchLevel::Good;  // by LevelSeverity
  bool Abandoned = false;               // a stop request ended the round early
};

class Watcher {
 public:
  // Loads the state folder and reports its damaged files, once.
  Watcher(WatchSettings settings, WatchServices services);

  RoundResult RunRound();
  // Rounds until a stop request, or one round with Once. Returns the exit
  // status.
  int Run();

 private:
  void HandleDrive(ToolDrives &session, const DriveObservation &seen, EpochSeconds now);
  // A drive the power policy left asleep: said once per stretch, no transition, its state kept.
  // Returns the level it had when it was last read (unknown: never read).
  WatchLevel HandleAsleep(const DriveObservation &seen, drives::PowerMode mode);
  void HandleMissing(const std::set<std::string> &seenKeys, EpochSeconds now);
  void Report(const DriveState &drive, const Transition &change);
  void PlanSelfTests(ToolDrives &session, const DriveObservation &seen, DriveState &state, EpochSeconds now);
  void Commit(const std::string &key, const DriveState &next);
  // Saves a drive's state as kept in memory; a failure keeps it in unsaved_ for the next round.
  void TrySave(const std::string &key);
  void RetryUnsavedStates();
  void ReportUnsavedStates();
  void WriteMetrics(const DriveMetrics &metrics);

  WatchSettings settings_;
  WatchServices services_;
  std::map<std::string, DriveState> states_;  // "=SERIAL"; drives without one "#N"
  std::set<std::string> unsaved_;             // keys whose newest state is not on disk yet
  std::set<std::string> saveFailing_;         // keys in a stretch of failed saves (reported once)
  std::set<std::string> notedOnce_;           // other things reported once per run
  std::map<std::string, int> skipsInARow_;    // rounds in a row that left a drive asleep, by key
  std::set<std::string> asleep_;              // drives whose stretch asleep was logged, by key
  std::string sourceProblem_;                 // the drive-folder problem reported last
  bool metricsFailing_ = false;               // the last metrics write failed (reported once)
  bool noDriveReported_ = false;              // the last round found no drive, and said so
};

// Exit-status order of levels for --once: good < caution < unknown < bad.
int LevelSeverity(WatchLevel level);

// "drive 2 (TERRAMEDE TM9250B4S, serial 5TM2HQ8W)"
std::string DriveLabel(int number, const std::string &model, const std::string &serial);
// The same for a drive that may be an NVMe drive: "nvme0 (QEMU NVMe Ctrl, serial NVME0001)".
std::string DriveLabel(int number, const std::string &name, const std::string &model, const std::string &serial);

// The environment of an --exec call for one transition.
EnvironmentVariables TransitionEnvironment(const DriveState &drive, const Transition &change);

}  // namespace ovix::cli
