// ack: a caution the owner knows of (failure counters, a past threshold) kept in the history store
// with the counts it accepted; the drive reads as acknowledged until a counter grows past them. A
// bad verdict, or any other cause of caution, is never hidden.
#pragma once

#include <map>
#include <optional>

#include "DriveSnapshot.h"
#include "HistoryStore.h"
#include "Options.h"

namespace ovix::cli {

// The causes an acknowledgement covers: reallocated, pending and uncorrectable counts, and a
// pre-fail attribute that reached its threshold in the past.
bool IsAcknowledgeable(health::HealthRule rule);
// Every reason is caution, and of a kind an acknowledgement covers.
bool OnlyAcknowledgeable(const health::HealthAssessment& health);

// The failure counters' counts as the verdict reads them, by attribute ID.
std::map<int, std::uint64_t> FailureCounts(const DriveSnapshot& snapshot);

// When the acknowledgement that holds for this reading was made; none when the drive has none, it
// is not at caution, a cause is not covered, or a counter grew past the acknowledged count.
std::optional<history::Seconds> AcknowledgedAt(const history::HistoryStore& store, const DriveSnapshot& snapshot);
// The same from the store the options name (--history), else the services' store when it is there
// and readable; none without a store.
std::optional<history::Seconds> AcknowledgedAt(const Options& options, const DriveSnapshot& snapshot);

}  // namespace ovix::cli
