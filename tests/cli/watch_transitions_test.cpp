// Transition rules as a table of rounds over one drive: each row is what the round saw, and what
// watch must say about it (event, priority, whether the program runs; for a drive that comes back
// changed, a second transition) or that it stays quiet.
#include <gtest/gtest.h>

#include "Transitions.h"

namespace ovix::cli {
namespace {

// The defaults describe a present, readable, good drive, so a row names only what differs and an
// empty one is a healthy round. Nothing carries over between rows: counters and self-test status
// have to be repeated, or they go back to zero.
struct Seen {
  bool Present = true;
  bool Readable = true;
  WatchLevel Level = WatchLevel::Good;
  std::uint64_t Reallocated = 0;
  std::uint32_t LoggedErrors = 0;
  bool AtThreshold = false;
  std::uint8_t SelfTestStatus = 0;
};

// Quiet is true by default, so an expectation left out means that nothing may be said. A row that
// expects a transition starts with false; the other fields are not looked at while Quiet is true.
struct Expected {
  bool Quiet = true;
  WatchEvent Event = WatchEvent::Level;
  int Priority = 0;
  bool Alert = false;
  // An empty text is found in every message, so it checks nothing.
  const char* Text = "";  // a part of the message
  const char* PreviousLevel = nullptr;  // checked when given
};

struct Round {
  const char* Name;
  Seen Drive;
  Expected Says;
  // The default is quiet, so a row without this field also asserts that there is no second
  // transition.
  Expected Then = {};  // the transition after the first, if any
};

// Present is not used here; Play acts on it before calling this. The level and the threshold flag
// are independent, so a row for a drive that is bad because of its threshold must set both.
DriveObservation Observe(const Seen& seen) {
  DriveObservation o;
  o.Number = 1;
  o.Model = "MODEL";
  o.Serial = "SERIAL";
  o.Readable = seen.Readable;
  o.Level = seen.Level;
  if (seen.Level != WatchLevel::Good) o.Reasons = {"the verdict's reason"};
  o.Counters = {{5, "Reallocated Sector Count", seen.Reallocated}, {0, "logged errors", seen.LoggedErrors}};
  // The fixed values 31 and 36 are what the rows look for as "31 <= 36".
  if (seen.AtThreshold) o.AtThreshold = {{5, "Reallocated Sector Count", 31, 36}};
  o.SelfTestStatus = seen.SelfTestStatus;
  return o;
}

// The transition at `index` of a round's, or that there is none.
void ExpectTransition(const std::vector<Transition>& changes, std::size_t index, const Expected& says) {
  // Both sides are true when no transition is expected and none is there. A mismatch returns from
  // this function only, so Play goes on with its later checks and rounds. Past this line and the
  // quiet return, index is within the vector.
  ASSERT_EQ(index >= changes.size(), says.Quiet)
      << "transition " << index << ": " << (index < changes.size() ? changes[index].Message() : std::string("none"));
  if (says.Quiet) return;
  const Transition& change = changes[index];
  EXPECT_EQ(EventName(change.Event), std::string(EventName(says.Event)));
  EXPECT_EQ(change.Priority, says.Priority);
  EXPECT_EQ(change.Alert, says.Alert);
  EXPECT_NE(change.Message().find(says.Text), std::string::npos) << change.Message();
  if (says.PreviousLevel != nullptr) {
    // A transition without a previous level compares as "none", so a missing one fails with
    // readable text instead of dereferencing an empty optional.
    EXPECT_EQ(change.PreviousLevel ? LevelName(*change.PreviousLevel) : "none", std::string(says.PreviousLevel));
  }
}

// Plays the rounds in order on a clock that starts at 1000 and moves 1800 seconds before each, so
// the first round is at 2800 and the second at 4600. The state each assessment returns is the
// input of the next, which makes the order of rows part of the test. Without a state the drive has
// never been seen; a remind of 0 means no reminders.
void Play(const std::vector<Round>& rounds, EpochSeconds remind = 0, std::optional<DriveState> state = std::nullopt) {
  EpochSeconds now = 1000;
  for (const Round& round : rounds) {
    SCOPED_TRACE(round.Name);
    now += 1800;
    // AssessMissing needs a known drive, and *state is undefined on an empty optional. A first row
    // may therefore have Present false only if a state was passed in.
    const Assessment result =
        round.Drive.Present ? AssessDrive(state, Observe(round.Drive), now, {remind}) : AssessMissing(*state, now);
    ExpectTransition(result.Changes, 0, round.Says);
    ExpectTransition(result.Changes, 1, round.Then);
    // The two checks above look at the first two transitions only; this one catches a third.
    EXPECT_LE(result.Changes.size(), 2u);
    state = result.Next;
  }
}

constexpr WatchLevel kGood = WatchLevel::Good;
constexpr WatchLevel kCaution = WatchLevel::Caution;
constexpr WatchLevel kBad = WatchLevel::Bad;

// In these rows the priority follows the new level: 3 for bad, 4 for caution, 6 for good. Getting
// better still runs the program, while a first sight in good health does not. A level is told
// once, when it changes, and repeating it is quiet.
TEST(WatchTransitions, LevelsUpAndDownAndQuietRoundsBetween) {
  Play({
      {"first seen good", {}, {false, WatchEvent::FirstSeen, 6, false, "first seen, good"}},
      {"unchanged", {}, {}},
      {"caution",
       {.Level = kCaution},
       {false, WatchEvent::Level, 4, true, "level good -> caution: the verdict's reason"}},
      {"caution again", {.Level = kCaution}, {}},
      {"bad", {.Level = kBad}, {false, WatchEvent::Level, 3, true, "level caution -> bad"}},
      {"bad again", {.Level = kBad}, {}},
      {"good again", {}, {false, WatchEvent::Level, 6, true, "level bad -> good"}},
      {"still good", {}, {}},
  });
}

// A counter that falls is quiet. In the threshold row the level, the counter (3 to 400) and the
// threshold all change in the same round, and they must come out as one Level transition, not
// three. The row after it repeats those values and is quiet.
TEST(WatchTransitions, CountersThresholdsAndTheirCombination) {
  Play({
      {"first seen", {.Reallocated = 8, .LoggedErrors = 2}, {false, WatchEvent::FirstSeen, 6, false, "first seen"}},
      {"counter grew",
       {.Reallocated = 9, .LoggedErrors = 2},
       {false, WatchEvent::Counter, 4, true, "Reallocated Sector Count (5) grew 8 -> 9"}},
      {"same counters", {.Reallocated = 9, .LoggedErrors = 2}, {}},
      {"counter fell (reset by a firmware update)", {.Reallocated = 3, .LoggedErrors = 2}, {}},
      {"logged errors grew",
       {.Reallocated = 3, .LoggedErrors = 4},
       {false, WatchEvent::Counter, 4, true, "logged errors grew 2 -> 4"}},
      {"threshold reached with the level",
       {.Level = kBad, .Reallocated = 400, .LoggedErrors = 4, .AtThreshold = true},
       {false, WatchEvent::Level, 3, true, "at or below its threshold: 31 <= 36"}},
      {"still at threshold", {.Level = kBad, .Reallocated = 400, .LoggedErrors = 4, .AtThreshold = true}, {}},
  });
}

TEST(WatchTransitions, DrivesThatGoComeBackOrStopAnswering) {
  // What was last read must survive rounds in which nothing was read. The unreadable rows carry a
  // counter of 0, yet the drive last read with 3 is reported as "grew 3 -> 5" when it answers
  // again. A return comes first and any change second, while a drive that comes back unreadable
  // gets a single Unreadable that mentions its return. A recovery to good has priority 4 instead
  // of 6 when a counter grew with it.
  Play({
      {"first seen", {}, {false, WatchEvent::FirstSeen, 6, false, ""}},
      {"gone", {.Present = false}, {false, WatchEvent::Disappeared, 4, true, "gone", "good"}},
      {"back, unchanged", {}, {false, WatchEvent::Returned, 6, true, "back again", "good"}},
      {"unreadable", {.Readable = false}, {false, WatchEvent::Unreadable, 3, true, "cannot be read", "good"}},
      {"still unreadable", {.Readable = false}, {}},
      {"readable again, as it was", {}, {false, WatchEvent::Returned, 6, true, "readable again", "good"}},
      {"gone again", {.Present = false}, {false, WatchEvent::Disappeared, 4, true, ""}},
      {"back but unreadable",
       {.Readable = false},
       {false, WatchEvent::Unreadable, 3, true, "cannot be read; back again"}},
      {"gone while unreadable", {.Present = false}, {false, WatchEvent::Disappeared, 4, true, ""}},
      // Compared with the drive as last read (good), not with the unknown level of its absence.
      {"back and bad",
       {.Level = kBad},
       {false, WatchEvent::Returned, 6, true, "back again", "good"},
       {false, WatchEvent::Level, 3, true, "level good -> bad: the verdict's reason", "good"}},
      {"unreadable on its way out", {.Readable = false}, {false, WatchEvent::Unreadable, 3, true, "cannot be read"}},
      {"then gone", {.Present = false}, {false, WatchEvent::Disappeared, 4, true, ""}},
      {"back good with a grown counter",
       {.Reallocated = 3},
       {false, WatchEvent::Returned, 6, true, "back again", "bad"},
       {false, WatchEvent::Level, 4, true, "level bad -> good; Reallocated Sector Count (5) grew 0 -> 3", "bad"}},
      {"bad", {.Level = kBad, .Reallocated = 3}, {false, WatchEvent::Level, 3, true, "level good -> bad"}},
      {"unreadable while bad", {.Readable = false}, {false, WatchEvent::Unreadable, 3, true, "", "bad"}},
      {"readable again, bad with a grown counter",
       {.Level = kBad, .Reallocated = 5},
       {false, WatchEvent::Returned, 6, true, "readable again", "bad"},
       {false, WatchEvent::Counter, 4, true, "Reallocated Sector Count (5) grew 3 -> 5", "bad"}},
      {"gone while bad", {.Present = false}, {false, WatchEvent::Disappeared, 4, true, "", "bad"}},
      {"back at its threshold",
       {.Level = kBad, .Reallocated = 5, .AtThreshold = true},
       {false, WatchEvent::Returned, 6, true, "back again", "bad"},
       {false, WatchEvent::Threshold, 3, true, "at or below its threshold: 31 <= 36", "bad"}},
  });
  // A drive never read (unreadable from its first sight) has no level to come back to.
  Play({
      {"unreadable at first sight", {.Readable = false}, {false, WatchEvent::Unreadable, 3, true, ""}},
      {"readable at last",
       {.Level = kCaution},
       {false, WatchEvent::Returned, 6, true, "readable again", "unknown"},
       {false, WatchEvent::Level, 4, true, "level unknown -> caution", "unknown"}},
  });
}

// A standing bad state is not repeated in the round a drive comes back: its return was an alert.
TEST(WatchTransitions, AReturnIsNoOccasionForAReminder) {
  const Seen bad{.Level = kBad};
  // The interval equals one round. The drive is seen bad at 2800, gone at 4600 and back at 6400,
  // when a reminder would be due, but only the return is told. The reminder follows at 8200, 1800
  // seconds after the return.
  Play(
      {
          {"first seen bad", bad, {false, WatchEvent::Level, 3, true, ""}},
          {"gone", {.Present = false}, {false, WatchEvent::Disappeared, 4, true, ""}},
          {"back, still bad, when a reminder is due", bad,
           {false, WatchEvent::Returned, 6, true, "back again", "bad"}},
          {"the next reminder counts from the return", bad, {false, WatchEvent::Reminder, 3, true, "still bad"}},
      },
      1800);
}

TEST(WatchTransitions, FirstSightOfAnUnhealthyOrUnreadableDrive) {
  // A bad drive gets a Level event in place of FirstSeen, and the one message holds the verdict's
  // reason followed by the threshold.
  Play({{"bad at first sight",
         {.Level = kBad, .AtThreshold = true},
         {false, WatchEvent::Level, 3, true, "first seen, bad: the verdict's reason; Reallocated"}}});
  Play(
      {{"unreadable at first sight", {.Readable = false}, {false, WatchEvent::Unreadable, 3, true, "cannot be read"}}});
}

TEST(WatchTransitions, SelfTestResults) {
  // The state starts as a known, good drive with a short test under way, so the first round is not
  // a first sight.
  DriveState pending;
  pending.Serial = "SERIAL";
  pending.Present = pending.Readable = true;
  pending.Level = kGood;
  pending.PendingSelfTest = "short";
  // The high four bits of the status are the result code and, while a test runs, the low four are
  // the tenths left: 0xF3 is running with 30% to go, and 0x72 is code 7, a read failure. A pass is
  // told without running the program. The failure of a test that watch did not start is folded
  // into the Level transition, and the same code in the next round is quiet.
  Play(
      {
          {"ours still running", {.SelfTestStatus = 0xF3}, {}},
          {"ours passed",
           {.SelfTestStatus = 0x00},
           {false, WatchEvent::SelfTestEnded, 6, false,
            "the scheduled short self-test ended: completed without error"}},
          {"nothing new", {}, {}},
          {"someone else's failed",
           {.Level = kBad, .SelfTestStatus = 0x72},
           {false, WatchEvent::Level, 3, true, "the last self-test failed: read failure"}},
          {"the same old failure", {.Level = kBad, .SelfTestStatus = 0x72}, {}},
      },
      0, pending);
  // Play takes the state by value, so pending still holds its short test here.
  pending.Level = kBad;
  // The stored code is already 7 and 0x70 gives 7 again, so comparing codes alone would miss this
  // failure. It has to be reported because a scheduled test was pending.
  pending.SelfTestCode = 7;
  Play({{"ours fails like the one before",
         {.Level = kBad, .SelfTestStatus = 0x70},
         {false, WatchEvent::SelfTestFailed, 3, true, "the scheduled short self-test failed: read failure"}},
        {"ours was interrupted", {.Level = kBad, .SelfTestStatus = 0x20}, {}}},
       0, pending);
  pending.Level = kGood;
  pending.SelfTestCode = 0;
  // An interrupted scheduled test counts as ended, not failed: the priority is 4, above a pass,
  // but the program does not run. The same 0x20 is quiet in the play before, where it comes after
  // the round that reported the scheduled test's failure.
  Play({{"ours interrupted by a reset",
         {.SelfTestStatus = 0x20},
         {false, WatchEvent::SelfTestEnded, 4, false, "interrupted by a reset"}}},
       0, pending);
}

// With an interval of 3600 and rounds 1800 apart, the alert at 2800 leads to reminders at 6400 and
// 10000, each counted from the last one. The drive turns to caution at 11800; the last row is at
// 15400, a full interval later, and still quiet, since only a bad level is repeated.
TEST(WatchTransitions, RemindersOfAStandingBadStateOnly) {
  const Seen bad{.Level = kBad};
  Play(
      {
          {"first seen bad", bad, {false, WatchEvent::Level, 3, true, ""}},  // t = 2800
          {"30 min", bad, {}},
          {"60 min: reminded", bad, {false, WatchEvent::Reminder, 3, true, "still bad: the verdict's reason"}},
          {"90 min", bad, {}},
          {"120 min: reminded", bad, {false, WatchEvent::Reminder, 3, true, ""}},
          {"caution is no bad state", {.Level = kCaution}, {false, WatchEvent::Level, 4, true, ""}},
          {"caution stays", {.Level = kCaution}, {}},
          {"caution stays longer", {.Level = kCaution}, {}},
      },
      3600);
  // Play's default interval is 0, which must turn reminders off rather than make one due in every
  // round.
  Play({{"first seen bad", bad, {false, WatchEvent::Level, 3, true, ""}},
        {"no reminders by default", bad, {}},
        {"none later either", bad, {}}});
}

}  // namespace
}  // namespace ovix::cli
