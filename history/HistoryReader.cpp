// Reading a drive's history back: the values in force when a period begins (folded from the last
// keyframe before it), then every value written within it, and the verdict's changes.
#include <algorithm>

#include "HistoryStore.h"
#include "Sqlite.h"

namespace ovix::history {

namespace {

// Rebuilds drives, value series, verdict changes and acknowledgements from their rows. Each shared
// column list is read by position in the function under it, so a column added or moved must change
// both. Load makes three passes over one drive: values before the period, values in it, then the
// rounds themselves; the second pass compares against what the first left, so their order matters.
// An acknowledgement is replaced as a whole, the old one being cleared inside the same
// transaction.
constexpr const char* kDriveColumns = "SELECT id, serial, wwn, model, firmware, kind, first_seen, last_seen FROM drive";

StoredDrive DriveFrom(const Statement& row) {
  StoredDrive drive;
  drive.Id = row.Int(0);
  drive.Identity = {row.Text(1), row.Text(2), row.Text(3), row.Text(4), row.Text(5)};
  drive.FirstSeen = row.Int(6);
  drive.LastSeen = row.Int(7);
  return drive;
}

// Columns: time, field, normalized, worst, threshold, raw, raw_min, raw_max, raw_mean.
constexpr const char* kValueColumns =
    "SELECT r.time, v.field, v.normalized, v.worst, v.threshold, v.raw, v.raw_min, v.raw_max, v.raw_mean "
    "FROM value v JOIN reading r ON r.id = v.reading ";

FieldPoint PointFrom(const Statement& row) {
  FieldPoint point;
  point.Time = row.Int(0);
  point.Value.Field = static_cast<int>(row.Int(1));
  point.Value.Normalized = row.OptionalInt(2);
  point.Value.Worst = row.OptionalInt(3);
  point.Value.Threshold = row.OptionalInt(4);
  point.Value.Raw = static_cast<std::uint64_t>(row.Int(5));
  // WriteRound leaves these three columns null, while PruneStep fills them for a day's summary.
  // Load relies on that: a RawMax that is set marks the point as a summary.
  if (!row.IsNull(6)) point.RawMin = static_cast<std::uint64_t>(row.Int(6));
  if (!row.IsNull(7)) point.RawMax = static_cast<std::uint64_t>(row.Int(7));
  if (!row.IsNull(8)) point.RawMean = row.Real(8);
  return point;
}

}  // namespace

std::vector<StoredDrive> HistoryStore::Drives() const {
  std::vector<StoredDrive> drives;
  Statement all(*db_, (std::string(kDriveColumns) + " ORDER BY id").c_str());
  while (all.Step()) drives.push_back(DriveFrom(all));
  return drives;
}

std::optional<StoredDrive> HistoryStore::FindDrive(const std::string& serial, const std::string& wwn) const {
  // Without a WWN, the serial alone; of several drives of that serial, the one seen last.
  Statement find(*db_, (std::string(kDriveColumns) +
                        " WHERE serial = ?1 AND (?2 = '' OR wwn = ?2) ORDER BY last_seen DESC, id DESC LIMIT 1")
                           .c_str());
  find.Bind(1, serial).Bind(2, wwn);
  if (!find.Step()) return std::nullopt;
  return DriveFrom(find);
}

// An empty `fields` selects every field. Both ends of the period are included, so a caller wanting
// one day passes its end less one, as PruneStep does.
DriveHistory HistoryStore::Load(const StoredDrive& drive, Seconds since, Seconds until,
                                const std::vector<int>& fields) const {
  DriveHistory history;
  history.Drive = drive;
  const auto wanted = [&fields](int field) {
    return fields.empty() || std::find(fields.begin(), fields.end(), field) != fields.end();
  };

  // Strictly before `since`: with keyframes at 100 and 200, a period from 250 folds 200 to 249,
  // while one from 200 starts at 100 and meets the second keyframe within the period. With no
  // earlier keyframe, Before stays empty.
  Statement keyframe(*db_, "SELECT max(time) FROM reading WHERE drive = ?1 AND keyframe = 1 AND time < ?2");
  keyframe.Bind(1, drive.Id).Bind(2, since);
  if (keyframe.Step() && !keyframe.IsNull(0)) {
    Statement before(*db_, (std::string(kValueColumns) +
                            "WHERE r.drive = ?1 AND r.time >= ?2 AND r.time < ?3 ORDER BY r.time, r.id")
                               .c_str());
    before.Bind(1, drive.Id).Bind(2, keyframe.Int(0)).Bind(3, since);
    while (before.Step()) {
      FieldPoint point = PointFrom(before);
      // Rows come oldest first, so a later change overwrites an earlier one and the field's newest
      // value remains.
      if (wanted(point.Value.Field)) history.Fields[point.Value.Field].Before = point;
    }
  }

  Statement within(*db_, (std::string(kValueColumns) +
                          "WHERE r.drive = ?1 AND r.time >= ?2 AND r.time <= ?3 ORDER BY r.time, r.id")
                             .c_str());
  within.Bind(1, drive.Id).Bind(2, since).Bind(3, until);
  while (within.Step()) {
    FieldPoint point = PointFrom(within);
    if (!wanted(point.Value.Field)) continue;
    FieldSeries& series = history.Fields[point.Value.Field];
    // A keyframe repeats what was in force; only a value that differs is a point of its own.
    const FieldPoint* last = !series.Points.empty() ? &series.Points.back() : series.Before ? &*series.Before : nullptr;
    // With 5 in force, readings of 5, 5, 7, 7 leave one point, the first 7. A summary is kept even
    // when equal, as is the point after it, because it carries a range and a mean besides the
    // value.
    if (last != nullptr && last->Value == point.Value && !point.RawMax && !last->RawMax) continue;
    series.Points.push_back(point);
  }

  Statement rounds(*db_, "SELECT time, skipped, verdict FROM reading WHERE drive = ?1 AND time >= ?2 AND time <= ?3 "
                         "ORDER BY time, id");
  rounds.Bind(1, drive.Id).Bind(2, since).Bind(3, until);
  while (rounds.Step()) {
    const Seconds time = rounds.Int(0);
    ++history.Readings;
    if (!history.First) history.First = time;
    history.Last = time;
    // A skipped round counts in Readings and moves First and Last, but its verdict is left out:
    // good, skipped, good gives one mark, not two.
    if (rounds.Int(1) != 0) {
      ++history.Skipped;
      continue;
    }
    std::string verdict = rounds.Text(2);
    if (history.Verdicts.empty() || history.Verdicts.back().Verdict != verdict)
      history.Verdicts.push_back({time, std::move(verdict)});
  }
  return history;
}

std::optional<Acknowledgement> HistoryStore::Acknowledged(const StoredDrive& drive) const {
  Statement find(*db_, "SELECT time FROM acknowledgement WHERE drive = ?1");
  find.Bind(1, drive.Id);
  if (!find.Step()) return std::nullopt;
  Acknowledgement ack;
  ack.Time = find.Int(0);
  Statement counters(*db_, "SELECT field, raw FROM acknowledged_counter WHERE drive = ?1");
  counters.Bind(1, drive.Id);
  while (counters.Step()) ack.Counters[static_cast<int>(counters.Int(0))] = static_cast<std::uint64_t>(counters.Int(1));
  return ack;
}

void HistoryStore::Acknowledge(const StoredDrive& drive, const Acknowledgement& ack) {
  Transaction transaction(*db_);
  // The drive is the table's primary key, so a second acknowledgement could not be inserted beside
  // the first. A throw before Commit rolls back the deletes too, and the earlier acknowledgement
  // stands.
  ClearAcknowledgement(drive);
  Statement add(*db_, "INSERT INTO acknowledgement (drive, time) VALUES (?1, ?2)");
  add.Bind(1, drive.Id).Bind(2, ack.Time).Run();
  Statement counter(*db_, "INSERT INTO acknowledged_counter (drive, field, raw) VALUES (?1, ?2, ?3)");
  for (const auto& [field, raw] : ack.Counters) {
    counter.Bind(1, drive.Id).Bind(2, static_cast<std::int64_t>(field)).Bind(3, static_cast<std::int64_t>(raw)).Run();
  }
  transaction.Commit();
}

bool HistoryStore::ClearAcknowledgement(const StoredDrive& drive) {
  Statement counters(*db_, "DELETE FROM acknowledged_counter WHERE drive = ?1");
  counters.Bind(1, drive.Id).Run();
  Statement ack(*db_, "DELETE FROM acknowledgement WHERE drive = ?1");
  ack.Bind(1, drive.Id).Run();
  // sqlite3_changes counts the latest statement alone, so the acknowledgement is deleted last: the
  // result says whether there was one, whatever its counters.
  return sqlite3_changes(db_->Handle()) > 0;
}

}  // namespace ovix::history
