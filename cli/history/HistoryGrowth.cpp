// Comparing a drive's failure counters now with the oldest values its stored history holds.
#include "HistoryGrowth.h"

#include <filesystem>

#include "DriveDatabaseText.h"
#include "ExitCodes.h"
#include "HistoryAccess.h"
#include "OvixSmartHealth.h"

namespace ovix::cli {

namespace {

// Finds how far each failure counter of a drive has moved since its oldest stored value.
// StoredGrowth opens the store, loads those counters from the drive's first sighting up to now,
// and compares shown values, not raw ones. A drive without a serial, history or counters gives an
// empty result; GrowthText words one entry.
constexpr std::int64_t kDay = 86400;

}  // namespace

std::vector<CounterGrowth> StoredGrowth(const Options& options, const DriveSnapshot& snapshot, std::int64_t now) {
  std::vector<CounterGrowth> growth;
  const std::string file = HistoryFileFor(options);
  if (snapshot.Serial.empty()) return growth;
  std::error_code error;
  if (options.HistoryFile.empty() && !std::filesystem::exists(file, error)) return growth;
  std::unique_ptr<history::HistoryStore> store;
  try {
    // Opened directly rather than with OpenHistory, which would turn the failure into a CliError
    // before the default store could be passed over.
    store = std::make_unique<history::HistoryStore>(file, history::OpenMode::Read);
  } catch (const history::HistoryError& failure) {
    // The services' store is looked at only if it is there and readable; one named is required.
    if (options.HistoryFile.empty()) return growth;
    throw CliError(kExitFile, failure.what());
  }
  const std::optional<history::StoredDrive> drive = store->FindDrive(snapshot.Serial);
  if (!drive) return growth;
  std::vector<int> counters;
  for (const AttributeRow& row : snapshot.Slots) {
    if (row.Info.Id != 0 && health::IsFailureCounter(static_cast<std::uint8_t>(row.Info.Id))) counters.push_back(row.Info.Id);
  }
  // An empty list must not reach Load, where it stands for no restriction on fields.
  if (counters.empty()) return growth;
  const history::DriveHistory stored = store->Load(*drive, drive->FirstSeen, now, counters);
  for (const AttributeRow& row : snapshot.Slots) {
    const auto found = stored.Fields.find(static_cast<int>(row.Info.Id));
    if (row.Info.Id == 0 || found == stored.Fields.end()) continue;
    const history::FieldSeries& series = found->second;
    // A value from before the period, if there is one, is older than all the points.
    const history::FieldPoint* oldest = series.Before ? &*series.Before : series.Points.empty() ? nullptr : &series.Points.front();
    if (oldest == nullptr) continue;
    const int id = static_cast<int>(row.Info.Id);
    const std::uint64_t then = ShownValue(*drive, id, oldest->Value.Raw);
    const std::uint64_t current = ShownValue(*drive, id, row.Raw);
    if (then == current) continue;
    // From the first stored value that differs from the oldest, or from now when only today's does.
    std::int64_t changedAt = now;
    // The first differing point ends the search, so this relies on points in time order.
    for (const history::FieldPoint& point : series.Points) {
      if (ShownValue(*drive, id, point.Value.Raw) != then) {
        changedAt = point.Time;
        break;
      }
    }
    CounterGrowth entry;
    entry.Id = id;
    entry.Name = ShownName(row);
    entry.Value = current;
    // Signed, because a counter can also drop: 20 to 12 gives -8.
    entry.Change = static_cast<std::int64_t>(current) - static_cast<std::int64_t>(then);
    // Rounded up to whole days: 36 hours gives 2. A change first seen now gives 0, which is raised
    // to 1.
    entry.Days = std::max<std::int64_t>(1, (now - changedAt + kDay - 1) / kDay);
    entry.Since = drive->FirstSeen;
    growth.push_back(entry);
  }
  return growth;
}

std::string GrowthText(const CounterGrowth& growth) {
  // Only the plus is added, as to_string writes a minus itself: value 12, change 4 and 2 days end
  // in "12 (+4 in 2 days)".
  return growth.Name + " " + std::to_string(growth.Value) + " (" + (growth.Change >= 0 ? "+" : "") +
         std::to_string(growth.Change) + " in " + std::to_string(growth.Days) + (growth.Days == 1 ? " day)" : " days)");
}

}  // namespace ovix::cli
