// Transition rules: level changes, counter growth, new threshold crossings,
// self-test results, drives that come, go or stop answering, and reminders of a
// standing bad state.
#include "Transitions.h"

#include <algorithm>
#include <map>

#include "OvixSmartHealth.h"

namespace ovix::cli {

namespace {

// Compares a drive's remembered state with what this round saw, and returns the next state
// together with the changes worth reporting. AssessDrive first builds the next state with
// StateFrom, then lets the Add functions collect reasons against the untouched previous state, and
// Combine folds the reasons into one transition. A return is combined separately and comes first.
// AssessMissing handles a drive that discovery did not find. Nothing is stored here: the caller
// must hand the returned state back as the previous one next round, or the same changes are raised
// again.
struct EventInfo {
  WatchEvent Event;
  const char *Name;
};

constexpr EventInfo kEvents[] = {
    {WatchEvent::Disappeared, "disappeared"},
    {WatchEvent::Unreadable, "unreadable"},
    {WatchEvent::Returned, "returned"},
    {WatchEvent::Level, "level"},
    {WatchEvent::Threshold, "threshold"},
    {WatchEvent::SelfTestFailed, "selftest-failed"},
    {WatchEvent::Counter, "counter"},
    {WatchEvent::Reminder, "reminder"},
    {WatchEvent::SelfTestEnded, "selftest-ended"},
    {WatchEvent::FirstSeen, "first-seen"},
};

// Indexed by the four-bit self-test code, so the position of each text matters and all 16 places
// must be filled.
constexpr const char *kSelfTestResults[16] = {
    "completed without error", "aborted by the host", "interrupted by a reset", "fatal error",
    "unknown failure",         "electrical failure",  "servo failure",          "read failure",
    "handling damage",         "reserved code 9",     "reserved code 10",       "reserved code 11",
    "reserved code 12",        "reserved code 13",    "reserved code 14",       "in progress",
};

int LevelPriority(WatchLevel level) {
  // Indexed by the numeric value of WatchLevel: a change to that enum's order or size needs the
  // same change here.
  constexpr int kPriorities[] = {kPriorityInfo, kPriorityWarning, kPriorityError, kPriorityWarning};
  return kPriorities[static_cast<int>(level)];
}

std::string CounterName(std::uint8_t id, const std::string &name, bool nvme = false) {
  if (nvme) return name;  // the health log's counters have no attribute ID
  // ID 0 marks the count of logged errors rather than an attribute. Other IDs are shown after the
  // name, or as "attribute (5)" when ID 5 has no name.
  if (id == 0) return "logged errors";
  return (name.empty() ? "attribute" : name) + " (" + std::to_string(id) + ")";
}

// Returns text to append straight after a level name: reasons "a" and "b" give ": a, b", and no
// reasons give an empty string, so no stray colon is left.
std::string JoinVerdict(const DriveObservation &seen) {
  std::string text;
  for (const std::string &reason : seen.Reasons) text += (text.empty() ? ": " : ", ") + reason;
  return text;
}

// A counter without a remembered value only sets the baseline, through StateFrom. A fall is not
// reported either, but the lower value is remembered, so a counter going 9, 4, 6 is reported as
// "grew 4 -> 6" in the last round.
void AddCounterGrowth(const DriveState &previous, const DriveObservation &seen, std::vector<Reason> &reasons) {
  for (const CounterReading &counter : seen.Counters) {
    const auto before = previous.Counters.find(counter.Id);
    if (before == previous.Counters.end() || counter.Raw <= before->second) continue;
    reasons.push_back({WatchEvent::Counter, kPriorityWarning, true,
                       CounterName(counter.Id, counter.Name, !seen.Name.empty()) + " grew " + std::to_string(before->second) + " -> " +
                           std::to_string(counter.Raw)});
  }
}

void AddThresholdCrossings(const DriveState &previous, const DriveObservation &seen, std::vector<Reason> &reasons) {
  for (const ThresholdReading &reading : seen.AtThreshold) {
    // An attribute is raised when it enters the remembered set. StateFrom rebuilds that set on
    // every readable round, so one that recovers and crosses again is raised again.
    if (previous.AtThreshold.count(reading.Id) > 0) continue;
    reasons.push_back({WatchEvent::Threshold, kPriorityError, true,
                       CounterName(reading.Id, reading.Name) + " at or below its threshold: " +
                           std::to_string(reading.Value) + " <= " + std::to_string(reading.Threshold)});
  }
}

// Reports the outcome of a self-test. A pending test is recognised by the kind kept in the
// previous state, which is why this must read the previous state: StateFrom has already cleared
// the kind in the next one.
void AddSelfTestResult(const DriveState &previous, const DriveObservation &seen, std::vector<Reason> &reasons) {
  const std::uint8_t code = SelfTestCode(seen.SelfTestStatus);
  if (code == kSelfTestRunning) return;
  const bool ours = !previous.PendingSelfTest.empty();
  const std::string what = ours ? "the scheduled " + previous.PendingSelfTest + " self-test" : "the last self-test";
  // A scheduled test that fails is raised even when the code equals the one before, since it is a
  // new run. For other tests the drive keeps showing its last result, so only a changed code
  // counts as news.
  if (health::IsFailedSelfTestCode(code) && (ours || code != previous.SelfTestCode)) {
    reasons.push_back(
        {WatchEvent::SelfTestFailed, kPriorityError, true, what + " failed: " + SelfTestResultText(code)});
  } else if (ours) {
    // Failure codes of a scheduled test were taken above, so a code other than 0 here means that
    // it stopped without a verdict, such as 1, aborted by the host.
    const bool interrupted = code != 0;
    reasons.push_back({WatchEvent::SelfTestEnded, interrupted ? kPriorityWarning : kPriorityInfo, false,
                       what + " ended: " + SelfTestResultText(code)});
  }
}

// New entries of an NVMe error log are those past the highest error count any round has seen, so
// an entry is raised once however often the log is read. A log whose newest count falls below the
// last one read is said once (the next round reads the lower count again), and raises nothing.
void AddNvmeErrors(const DriveState &previous, const DriveObservation &seen, std::vector<Reason> &reasons) {
  if (!seen.NvmeErrors || seen.NvmeErrors->empty()) return;
  // The first entry is taken as the newest, so the log must arrive newest first.
  const std::uint64_t newest = seen.NvmeErrors->front().Count;
  const auto last = previous.Counters.find(kNvmeNewestErrorCount);
  if (last != previous.Counters.end() && newest < last->second) {
    reasons.push_back({WatchEvent::Counter, kPriorityWarning, false,
                       "the error log's count went backwards " + std::to_string(last->second) + " -> " +
                           std::to_string(newest) + "; its entries are not raised again"});
  }
  const auto highest = previous.Counters.find(kNvmeHighestErrorCount);
  if (highest == previous.Counters.end()) return;  // the first read of the log is where counting starts
  constexpr std::size_t kMostNamed = 5;
  std::string named;
  std::size_t fresh = 0;
  for (const NvmeErrorSeen &error : *seen.NvmeErrors) {
    if (error.Count <= highest->second) continue;
    // Counting goes on after the fifth entry while naming stops. With a highest count of 40 and
    // entries 47 down to 41, seven are new: 47 to 43 are named, followed by "and 2 more".
    if (++fresh <= kMostNamed) named += (named.empty() ? "" : "; ") + ("#" + std::to_string(error.Count) + " " + error.Text);
  }
  if (fresh == 0) return;
  if (fresh > kMostNamed) named += "; and " + std::to_string(fresh - kMostNamed) + " more";
  reasons.push_back({WatchEvent::Counter, kPriorityWarning, true,
                     std::to_string(fresh) + (fresh == 1 ? " new error-log entry: " : " new error-log entries: ") + named});
}

// The error log's counts carried to the next round; a round that did not read the log keeps them.
void KeepNvmeErrorCounts(const DriveObservation &seen, const std::optional<DriveState> &previous, DriveState &next) {
  // StateFrom has just rebuilt the counters from this round's readings, so both remembered counts
  // must be put back before they can be kept or raised.
  for (const std::uint8_t id : {kNvmeHighestErrorCount, kNvmeNewestErrorCount}) {
    if (!previous) break;
    const auto kept = previous->Counters.find(id);
    if (kept != previous->Counters.end()) next.Counters[id] = kept->second;
  }
  if (!seen.NvmeErrors) return;
  std::uint64_t newest = 0;
  std::uint64_t highest = 0;
  if (!seen.NvmeErrors->empty()) newest = seen.NvmeErrors->front().Count;
  for (const NvmeErrorSeen &error : *seen.NvmeErrors) highest = std::max(highest, error.Count);
  const auto before = next.Counters.find(kNvmeHighestErrorCount);
  // The highest count never falls, even when the log restarts lower, while the newest count
  // follows the log. An empty first read stores 0 for both, so the first entry to appear later is
  // raised as new.
  next.Counters[kNvmeHighestErrorCount] = std::max(highest, before != next.Counters.end() ? before->second : 0);
  next.Counters[kNvmeNewestErrorCount] = newest;
}

// Folds reasons into one transition; there must be at least one, as the first names the event. The
// sort follows the order of WatchEvent, and being stable it keeps reasons of the same event in the
// order they were added.
Transition Combine(std::vector<Reason> reasons, WatchLevel level, std::optional<WatchLevel> previousLevel) {
  std::stable_sort(reasons.begin(), reasons.end(), [](const Reason &a, const Reason &b) { return a.Event < b.Event; });
  Transition change;
  change.Event = reasons.front().Event;
  change.Priority = kPriorityDebug;
  change.Level = level;
  change.PreviousLevel = previousLevel;
  for (const Reason &reason : reasons) {
    // A lower syslog number is more severe, so the minimum wins, whichever reason names the event.
    // A level change back to good (6) with a grown counter (4) is a Level event at priority 4.
    change.Priority = std::min(change.Priority, reason.Priority);
    change.Alert = change.Alert || reason.Alert;
    change.Reasons.push_back(reason.Text);
  }
  return change;
}

DriveState StateFrom(const DriveObservation &seen, const std::optional<DriveState> &previous) {
  // Starting from a copy carries over what an observation doesn't supply, such as the time of the
  // last alert, which reminders depend on.
  DriveState next = previous.value_or(DriveState{});
  next.Serial = seen.Serial;
  next.Model = seen.Model;
  next.Number = seen.Number;
  next.Name = seen.Name;
  next.Present = true;
  next.Readable = seen.Readable;
  next.PowerMode = seen.Power == "unknown" ? std::string() : seen.Power;
  next.ReadSkipped = false;
  next.Level = seen.Readable ? seen.Level : WatchLevel::Unknown;
  if (!seen.Readable) return next;  // its last read level, counters and tests stay as last read
  next.LastReadLevel = seen.Level;
  next.Counters.clear();
  for (const CounterReading &counter : seen.Counters) next.Counters[counter.Id] = counter.Raw;
  KeepNvmeErrorCounts(seen, previous, next);
  next.AtThreshold.clear();
  for (const ThresholdReading &reading : seen.AtThreshold) next.AtThreshold.insert(reading.Id);
  next.SelfTestCode = SelfTestCode(seen.SelfTestStatus);
  if (next.SelfTestCode != kSelfTestRunning) {
    next.PendingSelfTest.clear();  // its result is known now
    next.PendingSince = 0;
  }
  return next;
}

}  // namespace

const char *EventName(WatchEvent event) {
  for (const EventInfo &info : kEvents) {
    if (info.Event == event) return info.Name;
  }
  return "unknown";
}

// The mask keeps the index within the 16 texts for any byte: 0x17 gives entry 7, "read failure".
std::string SelfTestResultText(std::uint8_t code) { return kSelfTestResults[code & 15]; }

std::string Transition::Message() const {
  std::string text;
  for (const std::string &reason : Reasons) text += (text.empty() ? "" : "; ") + reason;
  return text;
}

Assessment AssessDrive(const std::optional<DriveState> &previous, const DriveObservation &seen, EpochSeconds now,
                       const AssessmentRules &rules) {
  Assessment result{StateFrom(seen, previous), {}};
  const WatchLevel level = result.Next.Level;
  std::vector<Reason> reasons;
  std::optional<WatchLevel> previousLevel;

  if (!previous) {
    if (!seen.Readable) {
      reasons.push_back({WatchEvent::Unreadable, kPriorityError, true, "cannot be read"});
    } else {
      const bool good = level == WatchLevel::Good;
      reasons.push_back({good ? WatchEvent::FirstSeen : WatchEvent::Level, LevelPriority(level), !good,
                         std::string("first seen, ") + LevelName(level) + JoinVerdict(seen)});
      // Comparing with an empty state makes each attribute at its threshold count as newly
      // crossed. Counters have no earlier value to grow from, so they are not compared.
      if (!good) AddThresholdCrossings(DriveState{}, seen, reasons);
    }
  } else if (!seen.Readable) {
    previousLevel = previous->Level;
    // Found again but not answering: that it cannot be read matters more than that it is back.
    if (!previous->Present) reasons.push_back({WatchEvent::Returned, kPriorityInfo, true, "back again"});
    // Raised only on the round the drive stops answering, or comes back without answering. One
    // that stays unreadable adds no reason. When both reasons apply, Combine names the transition
    // Unreadable, which ranks before Returned.
    if (previous->Readable || !previous->Present) {
      reasons.push_back({WatchEvent::Unreadable, kPriorityError, true, "cannot be read"});
    }
  } else {
    // A drive that went away may first be listed but unreadable (an NVMe controller being
    // removed), be dropped from the list, or both; either way its return is one event, and what
    // changed meanwhile is compared with the drive as it was last read.
    const bool back = !previous->Present || !previous->Readable;
    // While a drive is unreadable its level is Unknown, so its last read level is used instead. A
    // drive going good, unreadable, good then gives only Returned, with no false change from
    // unknown to good.
    previousLevel = back ? previous->LastReadLevel : previous->Level;
    if (back) {
      const Reason returned{WatchEvent::Returned, kPriorityInfo, true,
                            previous->Present ? "readable again" : "back again"};
      // Combined on its own before the other reasons, so that the return stays a separate
      // transition and is reported first.
      result.Changes.push_back(Combine({returned}, level, previousLevel));
    }
    if (level != *previousLevel) {
      reasons.push_back({WatchEvent::Level, LevelPriority(level), true,
                         std::string("level ") + LevelName(*previousLevel) + " -> " + LevelName(level) +
                             JoinVerdict(seen)});
    }
    AddThresholdCrossings(*previous, seen, reasons);
    AddCounterGrowth(*previous, seen, reasons);
    AddNvmeErrors(*previous, seen, reasons);
    AddSelfTestResult(*previous, seen, reasons);
  }
  if (previous) {
    // Another alert this round already tells of the drive and restarts the reminder interval, so
    // no reminder is added. A reason that is no alert, such as a scheduled test that ended well,
    // doesn't hold the reminder back.
    const bool alerting = !result.Changes.empty() ||
                          std::any_of(reasons.begin(), reasons.end(), [](const Reason &r) { return r.Alert; });
    // With an interval of 3600 and a last alert at 10000, the reminder is due from 13600 on. An
    // unreadable drive gets none, as its level is Unknown even if it was last read as bad.
    if (!alerting && level == WatchLevel::Bad && rules.RemindSeconds > 0 &&
        now - previous->LastAlert >= rules.RemindSeconds) {
      reasons.push_back({WatchEvent::Reminder, kPriorityError, true, "still bad" + JoinVerdict(seen)});
    }
  }

  if (!reasons.empty()) result.Changes.push_back(Combine(std::move(reasons), level, previousLevel));
  const bool alerted =
      std::any_of(result.Changes.begin(), result.Changes.end(), [](const Transition &t) { return t.Alert; });
  // Only alerts move this time. Otherwise the value copied from the previous state stands, so
  // quiet rounds and plain log lines don't postpone a reminder.
  if (alerted) result.Next.LastAlert = now;
  return result;
}

// Raises the event on every call, so it must be called only while the drive is still remembered as
// present. Everything but the presence and the alert time is kept, which lets AssessDrive compare
// a returning drive with its last read values.
Assessment AssessMissing(const DriveState &previous, EpochSeconds now) {
  Assessment result{previous, {}};
  result.Next.Present = false;
  result.Next.LastAlert = now;
  const Reason gone{WatchEvent::Disappeared, kPriorityWarning, true, "gone: discovery no longer finds it"};
  result.Changes.push_back(Combine({gone}, previous.Level, previous.Level));
  return result;
}

}  // namespace ovix::cli
