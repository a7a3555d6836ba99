// Whether an acknowledgement holds for a reading.
#include "Acknowledgements.h"

#include <algorithm>
#include <filesystem>

#include "ExitCodes.h"
#include "HistoryAccess.h"
#include "OvixSmartHealth.h"

namespace ovix::cli {

// Decides whether a stored acknowledgement still covers a drive's caution. The verdict's reasons
// are checked first, then the store is asked for the drive and its acknowledgement, and last the
// present failure counts are held against the accepted ones. FailureCounts serves both making and
// checking an acknowledgement, so the two sides count alike.
bool IsAcknowledgeable(health::HealthRule rule) {
  return rule == health::HealthRule::FailureCounter || rule == health::HealthRule::PreFailFailedInThePast;
}

bool OnlyAcknowledgeable(const health::HealthAssessment& health) {
  return health.Level == health::HealthLevel::Caution &&
         std::all_of(health.Reasons.begin(), health.Reasons.end(),
                     [](const health::HealthReason& reason) { return IsAcknowledgeable(reason.Rule); });
}

std::map<int, std::uint64_t> FailureCounts(const DriveSnapshot& snapshot) {
  std::map<int, std::uint64_t> counts;
  for (const AttributeRow& row : snapshot.Slots) {
    const auto id = static_cast<std::uint8_t>(row.Info.Id);
    if (id == 0 || !health::IsFailureCounter(id)) continue;
    health::AttributeReading attribute;
    attribute.Id = id;
    attribute.Raw = row.Raw;
    attribute.Format = row.Format;
    // A raw value that yields no count leaves no entry, which is not the same as an entry of zero.
    if (const std::optional<std::uint64_t> count = health::CounterCount(attribute)) counts[id] = *count;
  }
  return counts;
}

std::optional<history::Seconds> AcknowledgedAt(const history::HistoryStore& store, const DriveSnapshot& snapshot) {
  if (snapshot.Serial.empty() || !OnlyAcknowledgeable(snapshot.Health)) return std::nullopt;
  const std::optional<history::StoredDrive> drive = store.FindDrive(snapshot.Serial);
  if (!drive) return std::nullopt;
  const std::optional<history::Acknowledgement> ack = store.Acknowledged(*drive);
  if (!ack) return std::nullopt;
  // With 8 accepted, a count of 8 or 5 still holds and 9 ends the acknowledgement. One grown
  // counter is enough.
  for (const auto& [id, count] : FailureCounts(snapshot)) {
    const auto accepted = ack->Counters.find(id);
    // A counter the acknowledgement did not see counts from zero.
    if (count > (accepted != ack->Counters.end() ? accepted->second : 0)) return std::nullopt;
  }
  return ack->Time;
}

std::optional<history::Seconds> AcknowledgedAt(const Options& options, const DriveSnapshot& snapshot) {
  // Tested before the store is touched, so a drive at any other level cannot fail over a store
  // that will not open.
  if (!OnlyAcknowledgeable(snapshot.Health)) return std::nullopt;
  const std::string file = HistoryFileFor(options);
  std::error_code error;
  if (options.HistoryFile.empty() && !std::filesystem::exists(file, error)) return std::nullopt;
  try {
    const history::HistoryStore store(file, history::OpenMode::Read);
    return AcknowledgedAt(store, snapshot);
  } catch (const history::HistoryError& failure) {
    if (options.HistoryFile.empty()) return std::nullopt;
    throw CliError(kExitFile, failure.what());
  }
}

}  // namespace ovix::cli
