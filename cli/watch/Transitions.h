// Decides what changed for one drive between its remembered state and this
// round's observation. Watch acts only on these transitions; a drive that stays
// as it was gives none.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "DriveObservation.h"
#include "DriveState.h"

namespace ovix::cli {

// Ordered by importance: a transition with several reasons is named after the
// first of them.
// A drive that comes back (found again, or readable again) is `Returned` however
// the system showed the drive's absence, and whatever changed while it was away
// follows as a transition of its own, so that a hook keyed on either sees it.
enum class WatchEvent {
  Disappeared,
  Unreadable,
  Returned,
  Level,
  Threshold,
  SelfTestFailed,
  Counter,
  Reminder,
  SelfTestEnded,  // a test watch started ended without failing
  FirstSeen,
};

// The OVIXSMART_EVENT value: "disappeared", "unreadable", "level", "threshold",
// "selftest-failed", "counter", "returned", "reminder", "selftest-ended",
// "first-seen".
const char *EventName(WatchEvent event);

// Syslog priorities of the log lines.
enum LogPriority : int { kPriorityError = 3, kPriorityWarning = 4, kPriorityInfo = 6, kPriorityDebug = 7 };

struct Reason {
  WatchEvent Event = WatchEvent::Level;
  int Priority = kPriorityInfo;
  bool Alert = false;  // worth running --exec for
  std::string Text;
};

// What changed for one drive in one round, as one log line and at most one
// program call (a drive that comes back changed gives two of them).
struct Transition {
  WatchEvent Event = WatchEvent::Level;  // of the most important reason
  int Priority = kPriorityInfo;          // the most severe of the reasons
  bool Alert = false;
  WatchLevel Level = WatchLevel::Unknown;
  std::optional<WatchLevel> PreviousLevel;  // none for a drive seen for the first time
  std::vector<std::string> Reasons;
  std::string Message() const;  // the reasons joined with "; "
};

struct Assessment {
  DriveState Next;
  // In the order they are reported: at most one, but two for a drive that comes
  // back changed (`Returned`, then what a drive that stayed would have raised).
  std::vector<Transition> Changes;
};

struct AssessmentRules {
  EpochSeconds RemindSeconds = 0;  // 0: never repeat a standing bad state
};

// A drive present this round; `previous` is absent for a drive never seen (or
// whose state was lost).
Assessment AssessDrive(const std::optional<DriveState> &previous, const DriveObservation &seen, EpochSeconds now,
                       const AssessmentRules &rules);

// A drive remembered as present that this round's discovery did not find.
Assessment AssessMissing(const DriveState &previous, EpochSeconds now);

// A readable text for a self-test status code, for example "read failure".
std::string SelfTestResultText(std::uint8_t code);

}  // namespace ovix::cli
