// Retention: past the full-resolution period a drive's day becomes one summary reading (for each
// field its last value, with the day's least, greatest and time-weighted mean: counters keep last
// and greatest, temperature least, mean and greatest); past the kept period it goes.
#include <algorithm>
#include <array>
#include <string_view>

#include "HistoryStore.h"
#include "Sqlite.h"

namespace ovix::history {

namespace {

constexpr Seconds kDay = 86400;

Seconds DayStart(Seconds time) { return time - ((time % kDay) + kDay) % kDay; }

// The worse of two verdicts, watch's order: good, caution, unknown, bad.
int Severity(std::string_view verdict) {
  constexpr std::array<std::string_view, 4> kOrder = {"good", "caution", "unknown", "bad"};
  const auto found = std::find(kOrder.begin(), kOrder.end(), verdict);
  return found == kOrder.end() ? 2 : static_cast<int>(found - kOrder.begin());
}

struct DaySummary {
  FieldValue Last;
  std::uint64_t Min = 0;
  std::uint64_t Max = 0;
  double Mean = 0;
};

// What a day's least, greatest and mean are taken of: an ATA temperature attribute's raw value holds
// the temperature in its low byte (and often lifetime extremes above it), the rest their whole value.
std::uint64_t Sample(int field, std::uint64_t raw) { return field == 190 || field == 194 ? (raw & 0xFF) : raw; }

// One field over [first, last]: the value in force at `first` (if any) and the points after it.
DaySummary Summarise(int field, const FieldSeries& series, Seconds first, Seconds last) {
  std::vector<const FieldPoint*> points;
  if (series.Before) points.push_back(&*series.Before);
  for (const FieldPoint& point : series.Points) points.push_back(&point);
  DaySummary summary;
  summary.Last = points.back()->Value;
  summary.Min = summary.Max = Sample(field, points.front()->Value.Raw);
  double weighted = 0;
  Seconds covered = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const std::uint64_t raw = Sample(field, points[i]->Value.Raw);
    summary.Min = std::min(summary.Min, points[i]->RawMin.value_or(raw));
    summary.Max = std::max(summary.Max, points[i]->RawMax.value_or(raw));
    const Seconds from = std::max(points[i]->Time, first);
    const Seconds to = i + 1 < points.size() ? points[i + 1]->Time : last;
    if (to > from) {
      weighted += static_cast<double>(raw) * static_cast<double>(to - from);
      covered += to - from;
    }
  }
  summary.Mean = covered > 0 ? weighted / static_cast<double>(covered) : static_cast<double>(Sample(field, summary.Last.Raw));
  return summary;
}

}  // namespace

bool HistoryStore::PruneStep(const RetentionPolicy& policy, Seconds now) {
  Database& db = *db_;
  const Seconds fullCut = DayStart(now - static_cast<Seconds>(policy.FullDays) * kDay);
  for (const StoredDrive& drive : Drives()) {
    Statement until(db, "SELECT summarised_until FROM drive WHERE id = ?1");
    until.Bind(1, drive.Id);
    const Seconds summarised = until.Step() ? until.Int(0) : 0;
    Statement oldest(db, "SELECT min(time) FROM reading WHERE drive = ?1 AND time >= ?2 AND summary = 0");
    oldest.Bind(1, drive.Id).Bind(2, summarised);
    if (!oldest.Step() || oldest.IsNull(0) || oldest.Int(0) >= fullCut) continue;

    const Seconds dayStart = DayStart(oldest.Int(0));
    const Seconds dayEnd = dayStart + kDay;
    const DriveHistory day = Load(drive, dayStart, dayEnd - 1);
    Statement lastRound(db, "SELECT time, power FROM reading WHERE drive = ?1 AND time >= ?2 AND time < ?3 "
                            "AND summary = 0 ORDER BY time DESC, id DESC LIMIT 1");
    lastRound.Bind(1, drive.Id).Bind(2, dayStart).Bind(3, dayEnd);
    lastRound.Step();
    const Seconds lastTime = lastRound.Int(0);
    const std::string power = lastRound.Text(1);
    int worst = -1;
    std::string verdict = "unknown";
    for (const VerdictMark& mark : day.Verdicts) {
      if (Severity(mark.Verdict) > worst) {
        worst = Severity(mark.Verdict);
        verdict = mark.Verdict;
      }
    }
    const bool allSkipped = day.Skipped == day.Readings;

    Transaction transaction(db);
    Statement drop(db, "DELETE FROM reading WHERE drive = ?1 AND time >= ?2 AND time < ?3");
    drop.Bind(1, drive.Id).Bind(2, dayStart).Bind(3, dayEnd).Run();
    Statement add(db, "INSERT INTO reading (drive, time, power, skipped, verdict, keyframe, summary) "
                      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 1)");
    add.Bind(1, drive.Id).Bind(2, lastTime).Bind(3, power).Bind(4, static_cast<std::int64_t>(allSkipped));
    add.Bind(5, verdict).Bind(6, static_cast<std::int64_t>(!allSkipped)).Run();
    const std::int64_t row = db.LastInsertId();
    if (!allSkipped) {
      Statement value(db, "INSERT INTO value (reading, field, normalized, worst, threshold, raw, raw_min, raw_max, "
                          "raw_mean) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
      const Seconds first = day.First.value_or(dayStart);
      for (const auto& [field, series] : day.Fields) {
        if (!series.Before && series.Points.empty()) continue;
        const DaySummary summary = Summarise(field, series, first, lastTime);
        value.Bind(1, row).Bind(2, static_cast<std::int64_t>(field));
        value.BindOptional(3, summary.Last.Normalized).BindOptional(4, summary.Last.Worst);
        value.BindOptional(5, summary.Last.Threshold).Bind(6, static_cast<std::int64_t>(summary.Last.Raw));
        value.Bind(7, static_cast<std::int64_t>(summary.Min)).Bind(8, static_cast<std::int64_t>(summary.Max));
        value.Bind(9, summary.Mean).Run();
      }
    }
    Statement mark(db, "UPDATE drive SET summarised_until = ?2 WHERE id = ?1");
    mark.Bind(1, drive.Id).Bind(2, dayEnd).Run();
    transaction.Commit();
    cache_.erase(drive.Id);
    return true;
  }

  const Seconds keepCut = now - static_cast<Seconds>(policy.KeepDays) * kDay;
  Statement expired(db, "DELETE FROM reading WHERE id IN (SELECT id FROM reading WHERE time < ?1 LIMIT 2000)");
  expired.Bind(1, keepCut).Run();
  return sqlite3_changes(db.Handle()) > 0;
}

}  // namespace ovix::history
