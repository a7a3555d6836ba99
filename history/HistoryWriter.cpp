// Writing rounds: a reading row per drive, and of its fields only those that changed since the
// drive's last written values, except in a keyframe (the first, then one a day), which has them all.
#include <algorithm>
#include <limits>

#include "HistoryStore.h"
#include "Sqlite.h"

namespace ovix::history {

namespace {

std::int64_t Stored(std::uint64_t raw) {
  constexpr auto kMost = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return static_cast<std::int64_t>(raw > kMost ? kMost : raw);
}

}  // namespace

std::int64_t HistoryStore::DataVersion() const {
  Statement version(*db_, "PRAGMA data_version");
  return version.Step() ? version.Int(0) : 0;
}

std::int64_t HistoryStore::DriveId(const DriveIdentity& identity, Seconds time) {
  Database& db = *db_;
  Statement find(db, "SELECT id FROM drive WHERE serial = ?1 AND wwn = ?2");
  find.Bind(1, identity.Serial).Bind(2, identity.Wwn);
  if (find.Step()) {
    const std::int64_t id = find.Int(0);
    Statement seen(db, "UPDATE drive SET last_seen = max(last_seen, ?2), model = ?3, firmware = ?4, kind = ?5 WHERE id = ?1");
    seen.Bind(1, id).Bind(2, time).Bind(3, identity.Model).Bind(4, identity.Firmware).Bind(5, identity.Kind).Run();
    return id;
  }
  Statement add(db,
                "INSERT INTO drive (serial, wwn, model, firmware, kind, first_seen, last_seen) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6)");
  add.Bind(1, identity.Serial).Bind(2, identity.Wwn).Bind(3, identity.Model).Bind(4, identity.Firmware);
  add.Bind(5, identity.Kind).Bind(6, time).Run();
  return db.LastInsertId();
}

// The drive's values as of its newest reading: its last keyframe and the changes written after it.
HistoryStore::Cached HistoryStore::LoadCache(std::int64_t drive) const {
  Cached cached;
  Statement keyframe(*db_, "SELECT max(time) FROM reading WHERE drive = ?1 AND keyframe = 1");
  keyframe.Bind(1, drive);
  if (!keyframe.Step() || keyframe.IsNull(0)) return cached;
  cached.LastKeyframe = keyframe.Int(0);
  Statement values(*db_,
                   "SELECT v.field, v.normalized, v.worst, v.threshold, v.raw FROM value v "
                   "JOIN reading r ON r.id = v.reading WHERE r.drive = ?1 AND r.time >= ?2 ORDER BY r.time, r.id");
  values.Bind(1, drive).Bind(2, cached.LastKeyframe);
  while (values.Step()) {
    FieldValue value;
    value.Field = static_cast<int>(values.Int(0));
    value.Normalized = values.OptionalInt(1);
    value.Worst = values.OptionalInt(2);
    value.Threshold = values.OptionalInt(3);
    value.Raw = static_cast<std::uint64_t>(values.Int(4));
    cached.Values[value.Field] = value;
  }
  return cached;
}

void HistoryStore::WriteRound(const std::vector<Reading>& readings) {
  Database& db = *db_;
  std::map<std::int64_t, Cached> next;  // replaces the cache once the round is committed
  Transaction transaction(db);
  // Another process (record beside watch) may have written since: then what is remembered of the
  // last values may be behind the store, and is read again.
  if (DataVersion() != dataVersion_) cache_.clear();
  Statement addReading(db,
                       "INSERT INTO reading (drive, time, power, skipped, verdict, keyframe) "
                       "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  Statement addValue(db,
                     "INSERT INTO value (reading, field, normalized, worst, threshold, raw) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  for (const Reading& reading : readings) {
    const std::int64_t drive = DriveId(reading.Drive, reading.Time);
    auto known = next.find(drive);
    if (known == next.end()) {
      const auto cached = cache_.find(drive);
      known = next.emplace(drive, cached != cache_.end() ? cached->second : LoadCache(drive)).first;
    }
    Cached& last = known->second;
    const bool hasValues = !reading.Skipped && !reading.Values.empty();
    const bool keyframe = hasValues && (last.Values.empty() || reading.Time - last.LastKeyframe >= kKeyframeSeconds ||
                                        reading.Time < last.LastKeyframe);
    addReading.Bind(1, drive).Bind(2, reading.Time).Bind(3, reading.Power);
    addReading.Bind(4, static_cast<std::int64_t>(reading.Skipped)).Bind(5, reading.Verdict);
    addReading.Bind(6, static_cast<std::int64_t>(keyframe)).Run();
    const std::int64_t row = db.LastInsertId();
    if (!hasValues) continue;
    if (keyframe) last.LastKeyframe = reading.Time;
    for (const FieldValue& value : reading.Values) {
      const auto before = last.Values.find(value.Field);
      if (!keyframe && before != last.Values.end() && before->second == value) continue;
      addValue.Bind(1, row).Bind(2, static_cast<std::int64_t>(value.Field));
      addValue.BindOptional(3, value.Normalized).BindOptional(4, value.Worst).BindOptional(5, value.Threshold);
      addValue.Bind(6, Stored(value.Raw)).Run();
      last.Values[value.Field] = value;
    }
  }
  transaction.Commit();
  dataVersion_ = DataVersion();
  for (auto& [drive, cached] : next) cache_[drive] = std::move(cached);
}

void HistoryStore::Import(std::vector<Reading> readings) {
  std::stable_sort(readings.begin(), readings.end(), [](const Reading& a, const Reading& b) { return a.Time < b.Time; });
  WriteRound(readings);
  // What is remembered as the newest values may now be an imported reading's: read them again.
  cache_.clear();
}

}  // namespace ovix::history
