// The history store: one SQLite file in write-ahead-log mode, written by one process (watch or
// record) and read by any number at once. Values are written when they change, with a full
// keyframe of every field once a day, so an unchanging drive costs little more than its times.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OvixHistory.h"

namespace ovix::history {

class Database;

enum class OpenMode { Write, Read };

// A drive as the store knows it.
struct StoredDrive {
  std::int64_t Id = 0;
  DriveIdentity Identity;
  Seconds FirstSeen = 0;
  Seconds LastSeen = 0;
};

// One field's value at a point in time; after retention a day's summary (the day's last value,
// with its least, greatest and mean raw values).
struct FieldPoint {
  Seconds Time = 0;
  FieldValue Value;
  std::optional<std::uint64_t> RawMin;  // set on a day's summary
  std::optional<std::uint64_t> RawMax;
  std::optional<double> RawMean;
};

struct FieldSeries {
  std::optional<FieldPoint> Before;  // the value in force when the period began
  std::vector<FieldPoint> Points;    // every value written within the period, oldest first
};

struct VerdictMark {
  Seconds Time = 0;
  std::string Verdict;
};

// What the store holds of one drive within a period.
struct DriveHistory {
  StoredDrive Drive;
  std::map<int, FieldSeries> Fields;
  std::vector<VerdictMark> Verdicts;  // the first reading's verdict, then each change
  std::size_t Readings = 0;           // rounds in the period, skipped ones included
  std::size_t Skipped = 0;
  std::optional<Seconds> First;  // the period's first and last rounds
  std::optional<Seconds> Last;
};

// What an acknowledgement keeps: when, and the failure counters' raw values it accepted.
struct Acknowledgement {
  Seconds Time = 0;
  std::map<int, std::uint64_t> Counters;
};

// Full resolution for `FullDays`, then one summary reading per day, kept for `KeepDays`.
struct RetentionPolicy {
  int FullDays = 90;
  int KeepDays = 3653;
};

class HistoryStore {
 public:
  // The schema this program writes; a store of a newer one is refused.
  static constexpr int kSchemaVersion = 1;
  // Every field is written again after this long, so a reader never folds far.
  static constexpr Seconds kKeyframeSeconds = 86400;

  // Opens (Write: creates when missing) the store at `path`. Throws HistoryError: Refused for a file
  // that is not an SQLite database, one of another program, or of a newer schema (never touched);
  // Unwritable when it cannot be written; Other when a store to read is not there.
  HistoryStore(const std::string& path, OpenMode mode);
  ~HistoryStore();
  HistoryStore(const HistoryStore&) = delete;
  HistoryStore& operator=(const HistoryStore&) = delete;

  // Writes one round, each reading of it, in one transaction: all of them or, on a failure (thrown
  // as HistoryError), none.
  void WriteRound(const std::vector<Reading>& readings);
  // Writes readings of other times (an imported log), oldest first, in one transaction. Meant for a
  // period before the store's own readings of the drive, or of a drive it does not know.
  void Import(std::vector<Reading> readings);

  std::vector<StoredDrive> Drives() const;
  // The drive of this serial number (and WWN when given), if the store knows it.
  std::optional<StoredDrive> FindDrive(const std::string& serial, const std::string& wwn = "") const;
  // The readings of a drive from `since` to `until` (both included); `fields` empty: all.
  DriveHistory Load(const StoredDrive& drive, Seconds since, Seconds until, const std::vector<int>& fields = {}) const;

  std::optional<Acknowledgement> Acknowledged(const StoredDrive& drive) const;
  void Acknowledge(const StoredDrive& drive, const Acknowledgement& ack);
  // True when there was one to clear.
  bool ClearAcknowledgement(const StoredDrive& drive);

  // Summarises one day of readings past the full-resolution period into one (the oldest such day
  // first) and drops what is older than `KeepDays`. Returns false when nothing was left to do, so a
  // caller can spread the work over calls.
  bool PruneStep(const RetentionPolicy& policy, Seconds now);

  const std::string& Path() const;

 private:
  struct Cached {
    Seconds LastKeyframe = 0;
    std::map<int, FieldValue> Values;
  };
  std::int64_t DriveId(const DriveIdentity& identity, Seconds time);
  Cached LoadCache(std::int64_t drive) const;
  // Changes when another connection commits (SQLite's data_version).
  std::int64_t DataVersion() const;

  std::unique_ptr<Database> db_;
  std::map<std::int64_t, Cached> cache_;  // the last written values of each drive written to
  std::int64_t dataVersion_ = -1;
};

}  // namespace ovix::history
