// Opening a store: a file that is not ours, or of a newer schema, is refused before anything is
// written to it; a new or empty file gets the schema.
#include <fstream>
#include <string_view>

#include "HistoryStore.h"
#include "Sqlite.h"

namespace ovix::history {

namespace {

// "OVXH": the application ID that says a SQLite file is an ovixsmart history store.
constexpr std::int64_t kApplicationId = 0x4F565848;
// The pragmas below take no parameters, so their numbers are written out; these keep them true.
static_assert(kApplicationId == 1331058760);
static_assert(HistoryStore::kSchemaVersion == 1);

constexpr const char* kSchema = R"sql(
CREATE TABLE drive (
  id INTEGER PRIMARY KEY,
  serial TEXT NOT NULL,
  wwn TEXT NOT NULL DEFAULT '',
  model TEXT NOT NULL DEFAULT '',
  firmware TEXT NOT NULL DEFAULT '',
  kind TEXT NOT NULL DEFAULT '',
  first_seen INTEGER NOT NULL,
  last_seen INTEGER NOT NULL,
  summarised_until INTEGER NOT NULL DEFAULT 0,
  UNIQUE (serial, wwn));
CREATE TABLE reading (
  id INTEGER PRIMARY KEY,
  drive INTEGER NOT NULL REFERENCES drive(id),
  time INTEGER NOT NULL,
  power TEXT NOT NULL,
  skipped INTEGER NOT NULL,
  verdict TEXT NOT NULL,
  keyframe INTEGER NOT NULL,
  summary INTEGER NOT NULL DEFAULT 0);
CREATE INDEX reading_by_drive_time ON reading (drive, time);
CREATE TABLE value (
  reading INTEGER NOT NULL REFERENCES reading(id) ON DELETE CASCADE,
  field INTEGER NOT NULL,
  normalized INTEGER,
  worst INTEGER,
  threshold INTEGER,
  raw INTEGER NOT NULL,
  raw_min INTEGER,
  raw_max INTEGER,
  raw_mean REAL,
  PRIMARY KEY (reading, field)) WITHOUT ROWID;
CREATE TABLE acknowledgement (
  drive INTEGER PRIMARY KEY REFERENCES drive(id),
  time INTEGER NOT NULL);
CREATE TABLE acknowledged_counter (
  drive INTEGER NOT NULL REFERENCES drive(id),
  field INTEGER NOT NULL,
  raw INTEGER NOT NULL,
  PRIMARY KEY (drive, field)) WITHOUT ROWID;
)sql";

std::int64_t PragmaInt(Database& db, const char* sql) {
  Statement statement(db, sql);
  return statement.Step() ? statement.Int(0) : 0;
}

// A file that has content but not SQLite's header is refused by us, not left to the library.
bool StartsAsSqlite(const std::string& path, bool& exists) {
  std::ifstream in(path, std::ios::binary);
  exists = static_cast<bool>(in);
  if (!in) return true;
  char header[16] = {};
  in.read(header, sizeof header);
  const auto got = in.gcount();
  if (got == 0) return true;  // empty: a new store
  return got == sizeof header && std::string_view(header, sizeof header) == std::string_view("SQLite format 3\0", 16);
}

}  // namespace

HistoryStore::HistoryStore(const std::string& path, OpenMode mode) {
  bool exists = false;
  if (!StartsAsSqlite(path, exists)) {
    throw HistoryError(HistoryError::Kind::Refused,
                       "refusing the history store " + path + ": not an SQLite database (the file is left as it is)");
  }
  if (!exists && mode == OpenMode::Read) {
    throw HistoryError(HistoryError::Kind::Other, "no history store at " + path);
  }
  db_ = std::make_unique<Database>(path, mode == OpenMode::Read);
  Database& db = *db_;
  const std::int64_t tables = PragmaInt(db, "SELECT count(*) FROM sqlite_master");
  const std::int64_t application = PragmaInt(db, "PRAGMA application_id");
  const std::int64_t version = PragmaInt(db, "PRAGMA user_version");
  if (tables > 0 && application != kApplicationId) {
    throw HistoryError(HistoryError::Kind::Refused, "refusing the history store " + path +
                                                        ": an SQLite database of another program (left as it is)");
  }
  if (version > kSchemaVersion) {
    throw HistoryError(HistoryError::Kind::Refused,
                       "refusing the history store " + path + ": written by a newer ovixsmart (schema " +
                           std::to_string(version) + "; this one knows up to " + std::to_string(kSchemaVersion) +
                           "); it is left as it is");
  }
  db.Execute("PRAGMA foreign_keys = ON");
  if (mode == OpenMode::Read) {
    if (tables == 0) throw HistoryError(HistoryError::Kind::Other, "no history store at " + path + " (the file is empty)");
    return;
  }
  // WAL: one writer and any number of readers at once; a process killed mid-write leaves the last
  // committed round, which the next open takes up without repair. NORMAL loses nothing on a
  // process crash (only on a power cut, and then only the last rounds).
  db.Execute("PRAGMA journal_mode = WAL");
  db.Execute("PRAGMA synchronous = NORMAL");
  if (tables == 0) {
    Transaction transaction(db);
    db.Execute(kSchema);
    db.Execute("PRAGMA application_id = 1331058760");  // kApplicationId
    db.Execute("PRAGMA user_version = 1");             // kSchemaVersion
    transaction.Commit();
  }
}

HistoryStore::~HistoryStore() = default;

const std::string& HistoryStore::Path() const { return db_->Path(); }

}  // namespace ovix::history
