// The watch rounds: discovery, one read per drive, transitions, self-test
// schedule, state.
#include "Watcher.h"

#include <algorithm>

#include "DriveMetrics.h"
#include "DriveObserver.h"
#include "ToolDrives.h"
#include "DriveText.h"
#include "ExitCodes.h"
#include "FileOutput.h"

namespace ovix::cli {

namespace {

// Runs the watch rounds and keeps what is remembered of the drives between them. A round refreshes
// the drive set, turns reads into observations, and passes those of drives that were not skipped
// to HandleDrive, which assesses them against states_, reports the changes, plans self-tests and
// commits the result. Drives left asleep go through HandleAsleep, and those no longer seen go
// through HandleMissing once the round is complete. Commit updates memory first and then the disk;
// keys whose save failed wait in unsaved_ for the next round. Reports go out before the commit, so
// an interruption between the two can repeat an alert but not lose it.
struct SelfTestKindInfo {
  std::string_view Name;
  OvixSmartSelfTest Kind;
  bool DriveObservation::*Supported;
};

// Short and extended share one capability flag, so a drive offers both or neither. The first row
// also serves as the fallback of KindInfo.
constexpr SelfTestKindInfo kSelfTestKinds[] = {
    {"short", stShort, &DriveObservation::SelfTestShortExtended},
    {"extended", stExtended, &DriveObservation::SelfTestShortExtended},
    {"conveyance", stConveyance, &DriveObservation::SelfTestConveyance},
};

const SelfTestKindInfo &KindInfo(const std::string &name) {
  for (const SelfTestKindInfo &info : kSelfTestKinds) {
    if (info.Name == name) return info;
  }
  return kSelfTestKinds[0];  // the parser admits only the names above
}

// Drives with a serial number are remembered by it; one without is known by its
// number only.
std::string KeyOf(const DriveObservation &seen) {
  // The prefixes keep the two sorts of key apart: serial number "3" gives "=3" while drive number
  // 3 gives "#3". HandleMissing relies on '#' to tell which states may be forgotten.
  if (!seen.Serial.empty()) return "=" + seen.Serial;
  return "#" + (seen.Name.empty() ? std::to_string(seen.Number) : seen.Name);
}

std::string DriveLabelOf(const DriveState &state) {
  return DriveLabel(state.Number, state.Name, state.Model, state.Serial);
}

std::string DriveLabelOf(const DriveObservation &seen) {
  return DriveLabel(seen.Number, seen.Name, seen.Model, seen.Serial);
}

}  // namespace

int LevelSeverity(WatchLevel level) {
  // Indexed by the enumerator's value, so the table must follow the order of WatchLevel. Unknown
  // has index 3 but severity 2: it outranks a caution, yet never hides a bad drive.
  constexpr int kSeverity[] = {0, 1, 3, 2};  // good, caution, bad, unknown
  return kSeverity[static_cast<int>(level)];
}

std::string DriveLabel(int number, const std::string &model, const std::string &serial) {
  return "drive " + std::to_string(number) + " (" + (model.empty() ? "no model" : model) + ", " +
         (serial.empty() ? "no serial number" : "serial " + serial) + ")";
}

std::string DriveLabel(int number, const std::string &name, const std::string &model, const std::string &serial) {
  const std::string label = DriveLabel(number, model, serial);
  // Swaps the "drive N" part for the name: "drive 2 (M, serial S)" becomes "nvme0 (M, serial S)".
  // The first " (" is the one after the number, so parentheses inside a model do no harm.
  return name.empty() ? label : name + label.substr(label.find(" ("));
}

EnvironmentVariables TransitionEnvironment(const DriveState &drive, const Transition &change) {
  return {
      {"OVIXSMART_EVENT", EventName(change.Event)},
      {"OVIXSMART_DEVICE", drive.Name.empty() ? std::to_string(drive.Number) : drive.Name},
      {"OVIXSMART_MODEL", ForDisplay(drive.Model)},
      {"OVIXSMART_SERIAL", ForDisplay(drive.Serial)},
      {"OVIXSMART_LEVEL", LevelName(change.Level)},
      {"OVIXSMART_PREVIOUS_LEVEL", change.PreviousLevel ? LevelName(*change.PreviousLevel) : ""},
      {"OVIXSMART_MESSAGE", ForDisplay(change.Message())},
  };
}

Watcher::Watcher(WatchSettings settings, WatchServices services) : settings_(std::move(settings)), services_(services) {
  StateStore::Contents loaded = services_.Store.LoadAll();
  // Loaded states get the same "=" key that KeyOf builds, or the first round would take known
  // drives for new ones. Damaged files only cause warnings; the states that did load are used.
  for (auto &[serial, state] : loaded.BySerial) states_["=" + serial] = std::move(state);
  for (const std::string &problem : loaded.Problems) services_.Log.Write(kPriorityWarning, problem);
}

RoundResult Watcher::RunRound() {
  RoundResult result;
  const EpochSeconds now = services_.Clock.Now();
  // Comes before the reads, so a state left over from an earlier round gets another chance even if
  // its drive is gone or asleep now.
  RetryUnsavedStates();
  const std::optional<std::string> problem = services_.Drives.Refresh();
  // The same problem is logged once, not every round. A good refresh empties the remembered text,
  // so a later return of the problem is logged again.
  if (problem && *problem != sourceProblem_) {
    services_.Log.Write(kPriorityError, *problem + "; the drives read before stay in use");
  }
  sourceProblem_ = problem.value_or("");

  ToolDrives session(services_.Drives.Set(), services_.Drives.Where(), settings_.WarningLimit);
  session.SetPolicy(settings_.Power);
  std::optional<DriveMetrics> metrics;
  if (!settings_.MetricsFile.empty()) {
    metrics.emplace(session.DriveCount() + static_cast<int>(session.NvmeDrives().size()));
  }
  std::set<std::string> seenKeys;
  if (services_.History != nullptr) services_.History->BeginRound();
  // Shared by both drive loops so that duplicates are found across ATA and NVMe drives. It may
  // clear the serial number in the observation, which makes HandleDrive use the "#" key and Commit
  // keep the state off the disk.
  const auto handle = [&](DriveObservation &seen) {
    // A serial seen twice in one round (cloned drives) cannot share one state:
    // the second is watched under its number, as a drive without serial is.
    if (!seenKeys.insert(KeyOf(seen)).second) {
      if (notedOnce_.insert("duplicate " + seen.Serial).second) {
        services_.Log.Write(kPriorityWarning, DriveLabelOf(seen) +
                                                  ": another drive has the same serial number; this one is "
                                                  "watched by its number and its state is not kept");
      }
      seen.Serial.clear();
      // The replacement key must count as seen too, or HandleMissing would forget this drive at
      // the end of the same round.
      seenKeys.insert(KeyOf(seen));
    }
    HandleDrive(session, seen, now);
    ++result.Drives;
    // A drive that could not be read counts as unknown whatever level its observation carries, so
    // it weighs more than a caution in the worst level.
    const WatchLevel level = seen.Readable ? seen.Level : WatchLevel::Unknown;
    if (LevelSeverity(level) > LevelSeverity(result.Worst)) result.Worst = level;
  };
  const int count = session.DriveCount();
  for (int number = 0; number < count; ++number) {
    // Leaving here skips HandleMissing, which would otherwise take the drives not yet reached for
    // missing ones. The history round is not ended and no metrics are written either.
    if (services_.Clock.StopRequested()) {
      result.Abandoned = true;
      return result;
    }
    const drives::DriveEntry &entry = session.Entry(number);
    const std::string skipKey = entry.Serial.empty() ? "#" + std::to_string(number) : "=" + entry.Serial;
    // After --max-skips rounds asleep in a row a drive is read anyway, so one that never wakes is
    // still checked now and then.
    const bool anyMode = settings_.MaxSkips > 0 && skipsInARow_[skipKey] >= settings_.MaxSkips;
    DriveRead read = ReadDrive(session, number, anyMode);
    if (read.Skipped) {
      ++skipsInARow_[skipKey];
      // A sleeping drive is still there; without its key HandleMissing would treat it as gone.
      seenKeys.insert(KeyOf(read.Observation));
      const WatchLevel level = HandleAsleep(read.Observation, read.Power);
      ++result.Drives;
      // A sleeping drive adds the level of its last read. Unknown is left out here, so a drive
      // that has merely not been read yet does not worsen the exit status of a single round.
      if (LevelSeverity(level) > LevelSeverity(result.Worst) && level != WatchLevel::Unknown) result.Worst = level;
      if (metrics) metrics->AddDrive(number, entry, nullptr, read.Power, true);
      if (services_.History != nullptr) services_.History->AddAta(entry, read.Reading, nullptr);
      continue;
    }
    skipsInARow_.erase(skipKey);
    asleep_.erase(KeyOf(read.Observation));
    read.Observation.Power = std::string(drives::PowerModeName(read.Power));
    // Must happen before the observation is handled, since the assessment works from this level;
    // changing it later would let the alert through.
    if (services_.History != nullptr && read.Snapshot && services_.History->Acknowledged(*read.Snapshot)) {
      read.Observation.Level = WatchLevel::Good;  // a known caution: no alert until a counter grows
    }
    handle(read.Observation);
    if (metrics)
      metrics->AddDrive(number, entry, read.Snapshot ? &*read.Snapshot : nullptr, read.Power, false);
    if (services_.History != nullptr)
      services_.History->AddAta(entry, read.Reading, read.Snapshot ? &*read.Snapshot : nullptr);
  }
  for (const nvme::NvmeDrive &drive : session.NvmeDrives()) {
    if (services_.Clock.StopRequested()) {
      result.Abandoned = true;
      return result;
    }
    NvmeWatchRead read = ReadNvmeForWatch(session.Set(), drive);
    handle(read.Observation);
    if (metrics) metrics->AddNvmeDrive(drive, read.Snapshot ? &*read.Snapshot : nullptr);
    if (services_.History != nullptr) services_.History->AddNvme(drive, read.Snapshot ? &*read.Snapshot : nullptr);
  }
  // Safe only after both loops have run to their end, when seenKeys holds the drives found in this
  // round, asleep ones included.
  HandleMissing(seenKeys, now);
  // Written before the round is said to be done: a round reported finished is in the store.
  if (services_.History != nullptr) services_.History->EndRound(now);
  if (metrics) WriteMetrics(*metrics);
  // A round without drives says so once, until drives are found again.
  if (result.Drives == 0 && !noDriveReported_) services_.Log.Write(kPriorityError, session.DescribeNoDrive());
  noDriveReported_ = result.Drives == 0;
  services_.Log.Write(kPriorityDebug, "round done: " + std::to_string(result.Drives) + " drives");
  return result;
}

int Watcher::Run() {
  const MonotonicTime interval = std::chrono::seconds(settings_.IntervalSeconds);
  MonotonicTime started = services_.Clock.Monotonic();
  for (;;) {
    const RoundResult round = RunRound();
    // Both ways out after a round pass here first, so states that failed to save get a last try
    // before the process ends.
    if (round.Abandoned || settings_.Once) ReportUnsavedStates();
    if (round.Abandoned) return kExitOk;
    if (settings_.Once) return round.Drives == 0 ? kExitNoDrive : LevelExitStatus(round.Worst);
    const MonotonicTime next = NextRoundStart(started, interval, services_.Clock.Monotonic());
    const WakeReason wake = services_.Clock.SleepUntil(next);
    if (wake == WakeReason::Stop) {
      ReportUnsavedStates();
      return kExitOk;
    }
    if (wake == WakeReason::Hangup) {
      services_.Log.Write(kPriorityInfo, "hang-up: starting a round now");
      // A hang-up moves the schedule: later rounds are counted from this moment, not from the time
      // that was planned.
      started = services_.Clock.Monotonic();
    } else {
      // Takes the planned time rather than the time the sleep returned, so late wake-ups do not
      // add up over many rounds.
      started = next;
    }
  }
}

void Watcher::HandleDrive(ToolDrives &session, const DriveObservation &seen, EpochSeconds now) {
  const std::string key = KeyOf(seen);
  const auto found = states_.find(key);
  // A copy, because the comparison at the end needs the state as it was before the assessment.
  std::optional<DriveState> previous;
  if (found != states_.end()) previous = found->second;
  if (seen.Serial.empty() && notedOnce_.insert("no serial " + key).second) {
    services_.Log.Write(kPriorityInfo, DriveLabelOf(seen) +
                                           ": no serial number, so nothing of it is "
                                           "remembered across restarts");
  }

  Assessment assessment = AssessDrive(previous, seen, now, settings_.Rules);
  for (const Transition &change : assessment.Changes) Report(assessment.Next, change);
  // Works on the assessed state in place, so a started test is part of what is committed below.
  // Drives that could not be read are left out, as their self-test status is not known.
  if (seen.Readable && !settings_.SelfTests.empty()) PlanSelfTests(session, seen, assessment.Next, now);
  // An unchanged drive causes no write to the state folder; a drive seen for the first time is
  // committed in any case.
  if (!previous || assessment.Next != *previous) Commit(key, assessment.Next);
}

WatchLevel Watcher::HandleAsleep(const DriveObservation &seen, drives::PowerMode mode) {
  const std::string key = KeyOf(seen);
  const std::string modeName(drives::PowerModeName(mode));
  if (asleep_.insert(key).second) {
    services_.Log.Write(kPriorityInfo,
                        DriveLabelOf(seen) + ": skipped: " +
                            (mode == drives::PowerMode::Sleep              ? std::string("asleep")
                             : mode == drives::PowerMode::RuntimeSuspended ? modeName
                                                                           : "in " + modeName));
  }
  const auto found = states_.find(key);
  // A drive never read has no state to keep, and none is made up for it; its first real read then
  // counts as its first sight.
  if (found == states_.end()) return WatchLevel::Unknown;
  DriveState next = found->second;
  next.PowerMode = modeName;
  next.ReadSkipped = true;
  // Written when the stretch begins or the power mode changes; further rounds in the same mode
  // compare equal and leave the disk alone.
  if (next != found->second) Commit(key, next);
  return next.Readable ? next.Level : WatchLevel::Unknown;
}

void Watcher::HandleMissing(const std::set<std::string> &seenKeys, EpochSeconds now) {
  // The keys are collected first because the second loop erases from states_, which would
  // invalidate the iterator of a loop running over it.
  std::vector<std::string> gone;
  for (const auto &[key, state] : states_) {
    if (state.Present && seenKeys.count(key) == 0) gone.push_back(key);
  }
  for (const std::string &key : gone) {
    if (key.starts_with('#')) {
      states_.erase(key);  // a drive known only by its number is simply forgotten
      continue;
    }
    Assessment assessment = AssessMissing(states_[key], now);
    for (const Transition &change : assessment.Changes) Report(assessment.Next, change);
    Commit(key, assessment.Next);
  }
}

void Watcher::Report(const DriveState &drive, const Transition &change) {
  const std::string label = DriveLabelOf(drive);
  services_.Log.Write(change.Priority, label + ": " + change.Message());
  // Transitions are always logged, but only alerts run the program. A failed run is logged and not
  // repeated, since the caller goes on to commit the new state.
  if (!change.Alert || services_.Exec == nullptr) return;
  const ExecOutcome outcome = services_.Exec->Run(TransitionEnvironment(drive, change));
  if (outcome.Result == ExecOutcome::Succeeded) return;
  services_.Log.Write(kPriorityWarning, label + ": " + services_.Exec->Program() + " (" + EventName(change.Event) +
                                            ") " + DescribeOutcome(outcome, services_.Exec->Timeout()));
}

void Watcher::PlanSelfTests(ToolDrives &session, const DriveObservation &seen, DriveState &state, EpochSeconds now) {
  const std::string label = DriveLabelOf(seen);
  for (const SelfTestSchedule &schedule : settings_.SelfTests) {
    const EpochSeconds slot = LatestSlot(schedule, now, services_.Dates);
    // Records are kept by kind, so two schedules of the same kind share one LastSlot. If the
    // latest slot is 1000, a new record takes 1000 and the check below passes it over; the test
    // becomes due once a later slot, say 2000, is reached.
    auto [record, added] = state.SelfTests.try_emplace(schedule.Kind);
    // A schedule new to this drive starts with the next slot, not with one long
    // past.
    if (added) record->second.LastSlot = slot;
    if (slot <= record->second.LastSlot) continue;

    const SelfTestKindInfo &kind = KindInfo(schedule.Kind);
    if (!(seen.*kind.Supported)) {
      // The slot is used up although nothing ran, so the schedule stays quiet until its next slot.
      record->second.LastSlot = slot;
      if (notedOnce_.insert("unsupported " + schedule.Kind + " " + KeyOf(seen)).second) {
        services_.Log.Write(kPriorityWarning, label + ": does not offer the " + schedule.Kind + " self-test; " +
                                                  schedule.Text + " is left out for it");
      }
      continue;
    }
    // Never two at once: a due test waits until the running one (ours or not)
    // has ended.
    if (SelfTestCode(seen.SelfTestStatus) == kSelfTestRunning || !state.PendingSelfTest.empty()) {
      services_.Log.Write(kPriorityDebug, label + ": " + schedule.Text + " waits for the running self-test");
      return;
    }
    // Set before the start is tried: a drive that refuses is asked again at the next slot, not in
    // every round.
    record->second.LastSlot = slot;
    // A result that counts as true means the drive refused the test.
    if (session.StartSelfTest(seen.Number, kind.Kind)) {
      services_.Log.Write(kPriorityWarning, label + ": did not accept the scheduled " + schedule.Kind + " self-test");
      continue;
    }
    record->second.LastStart = now;
    state.PendingSelfTest = schedule.Kind;
    state.PendingSince = now;
    services_.Log.Write(kPriorityInfo,
                        label + ": started the scheduled " + schedule.Kind + " self-test (" + schedule.Text + ")");
    // One start per drive and round is the limit; schedules further down keep their old LastSlot
    // and stay due.
    return;
  }
}

void Watcher::Commit(const std::string &key, const DriveState &next) {
  states_[key] = next;
  if (next.Serial.empty()) return;
  // Marked unsaved before the attempt, so a failed save needs no further step to be retried;
  // TrySave removes the key only once the write succeeded.
  unsaved_.insert(key);
  TrySave(key);
}

void Watcher::TrySave(const std::string &key) {
  const DriveState &state = states_[key];
  try {
    services_.Store.Save(state);
    unsaved_.erase(key);
    if (saveFailing_.erase(key) != 0) {
      services_.Log.Write(kPriorityInfo, DriveLabelOf(state) + ": its state is saved again");
    }
  } catch (const CliError &error) {
    // insert and erase on saveFailing_ mark the ends of a failing stretch: the first failure and
    // the first success after it are logged, the failures between are silent.
    if (saveFailing_.insert(key).second) {
      services_.Log.Write(kPriorityError, DriveLabelOf(state) + ": cannot save its state: " + error.what() +
                                              "; it is kept in memory and saved again every round until that works");
    }
  }
}

// A state that could not be saved is tried again even when nothing of the drive changed since.
void Watcher::RetryUnsavedStates() {
  // Loops over a copy because TrySave erases from unsaved_ as it succeeds.
  const std::set<std::string> keys = unsaved_;
  for (const std::string &key : keys) TrySave(key);
}

// A last try when watch ends; what still did not land is lost, and says so: its alerts were
// delivered, but after a restart the older state on disk makes them due once more.
void Watcher::ReportUnsavedStates() {
  RetryUnsavedStates();
  for (const std::string &key : unsaved_) {
    services_.Log.Write(kPriorityError, DriveLabelOf(states_[key]) +
                                            ": its latest state was never saved; after a restart watch starts from "
                                            "the older state on disk and may deliver its last alerts again");
  }
}

void Watcher::WriteMetrics(const DriveMetrics &metrics) {
  try {
    ReplaceFileAtomically(settings_.MetricsFile, metrics.Text());
    // Logged only after an earlier failure, so normal rounds stay silent. A failed write leaves
    // the round's result as it is, and the next round tries again with fresh figures.
    if (metricsFailing_)
      services_.Log.Write(kPriorityInfo, "the metrics file " + settings_.MetricsFile + " is written again");
    metricsFailing_ = false;
  } catch (const CliError &error) {
    if (!metricsFailing_) services_.Log.Write(kPriorityError, std::string("cannot write the metrics: ") + error.what());
    metricsFailing_ = true;
  }
}

}  // namespace ovix::cli
