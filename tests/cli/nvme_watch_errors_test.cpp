// watch on an NVMe drive's error-information log, as rounds over one drive: new entries are raised
// once, by error count, whatever the log shows again later; a count that goes backwards is said
// once and raises nothing; a round without the log keeps what was seen.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "Transitions.h"

namespace ovix::cli {
namespace {

// A table of rounds is fed to AssessDrive one after another, and the changes it reports are
// checked for each. The state returned by one round is passed into the next, so the order of the
// rows is part of the test: each expectation depends on the counts seen before it. Observe builds
// a drive that is readable and good throughout, which leaves the error log as the one thing that
// can change. The second test starts from a state filled in by hand, to check how a long list of
// new entries is shortened.
struct Round {
  const char* name;
  std::optional<std::vector<std::uint64_t>> counts;  // the log's error counts, newest first; none: not read
  const char* says;                                  // the message, "" for a quiet round
  bool alert;
};

DriveObservation Observe(const std::optional<std::vector<std::uint64_t>>& counts) {
  DriveObservation o;
  o.Name = "nvme0";
  o.Serial = "NV-1";
  o.Readable = true;
  o.Level = WatchLevel::Good;
  // A log that was not read leaves NvmeErrors unset, which differs from a log that was read and is
  // empty.
  if (counts) {
    std::vector<NvmeErrorSeen> errors;
    // The count is repeated as the LBA, so a message shows which entry its text came from.
    for (std::uint64_t count : *counts) errors.push_back({count, "Unrecovered Read Error (LBA " + std::to_string(count) + ")"});
    o.NvmeErrors = std::move(errors);
  }
  return o;
}

TEST(NvmeWatchErrors, NewEntriesAreRaisedOnceByTheirCount) {
  // Two figures explain the rows: the highest count seen and the newest. After 5, the log falls to
  // 2, which is reported against the newest. The highest stays 5, so a later 4 is not new but 6
  // is. From 6 to 13 there are 7 new entries, 7 to 13.
  const Round kRounds[] = {
      {"first sight sets the start", std::vector<std::uint64_t>{3, 2, 1}, "first seen, good", false},
      {"the same log again", std::vector<std::uint64_t>{3, 2, 1}, "", false},
      {"two new entries", std::vector<std::uint64_t>{5, 4, 3, 2},
       "2 new error-log entries: #5 Unrecovered Read Error (LBA 5); #4 Unrecovered Read Error (LBA 4)", true},
      {"a round without the log", std::nullopt, "", false},
      {"nothing new after it", std::vector<std::uint64_t>{5, 4, 3}, "", false},
      {"the count goes backwards", std::vector<std::uint64_t>{2, 1},
       "the error log's count went backwards 5 -> 2; its entries are not raised again", false},
      {"said once", std::vector<std::uint64_t>{2, 1}, "", false},
      {"old counts again are not new", std::vector<std::uint64_t>{4, 2, 1}, "", false},
      {"past the highest is new", std::vector<std::uint64_t>{6, 4, 2}, "1 new error-log entry: #6 Unrecovered Read Error (LBA 6)",
       true},
      {"many at once", std::vector<std::uint64_t>{13, 12, 11, 10, 9, 8, 7}, "7 new error-log entries: #13", true},
  };
  // An empty state stands for a drive not seen before, which is why the first round says "first
  // seen".
  std::optional<DriveState> state;
  EpochSeconds now = 1000;
  for (const Round& round : kRounds) {
    const Assessment result = AssessDrive(state, Observe(round.counts), now += 60, {});
    state = result.Next;
    if (std::string(round.says).empty()) {
      // The text after << is evaluated just when the check fails, and then Changes has an element,
      // so front() is not called on an empty list.
      EXPECT_TRUE(result.Changes.empty()) << round.name << ": " << result.Changes.front().Message();
      continue;
    }
    // Exactly one change is allowed, so several new entries have to share a message.
    ASSERT_EQ(result.Changes.size(), 1u) << round.name;
    EXPECT_NE(result.Changes[0].Message().find(round.says), std::string::npos)
        << round.name << ": " << result.Changes[0].Message();
    EXPECT_EQ(result.Changes[0].Alert, round.alert) << round.name;
  }
  // After the burst the newest entry alone is shown again. It must stay quiet, or each later round
  // would repeat the alert.
  const Assessment last = AssessDrive(state, Observe(std::vector<std::uint64_t>{13}), now + 60, {});
  EXPECT_TRUE(last.Changes.empty());
}

TEST(NvmeWatchErrors, ManyNewEntriesNameTheFirstFiveAndCountTheRest) {
  DriveState before;
  // The earlier state matches the new observation in presence, readability and level, so no other
  // change can join the one about the counters.
  before.Readable = true;
  before.Present = true;
  before.Level = WatchLevel::Good;
  before.LastReadLevel = WatchLevel::Good;
  // Both counters stand at 1, so of the entries 8 to 1 the seven from 8 to 2 are new. Five are
  // named, #8 to #4, and the remaining #3 and #2 become "and 2 more".
  before.Counters[kNvmeHighestErrorCount] = 1;
  before.Counters[kNvmeNewestErrorCount] = 1;
  const Assessment result =
      AssessDrive(before, Observe(std::vector<std::uint64_t>{8, 7, 6, 5, 4, 3, 2, 1}), 2000, {});
  ASSERT_EQ(result.Changes.size(), 1u);
  const std::string message = result.Changes[0].Message();
  EXPECT_NE(message.find("#4 Unrecovered Read Error (LBA 4); and 2 more"), std::string::npos) << message;
  // The trailing space makes the search match an entry numbered 3 and no longer number.
  EXPECT_EQ(message.find("#3 "), std::string::npos) << message;
  EXPECT_EQ(result.Changes[0].Event, WatchEvent::Counter);
}

}  // namespace
}  // namespace ovix::cli
