// The SQLite connection and statements, with every failure turned into a HistoryError naming the
// store's file.
#include "Sqlite.h"

namespace ovix::history {

// Wraps the connection so that a failure to open, prepare or step throws, with Fail sorting
// SQLite's codes into kinds of HistoryError. Opening throws by itself: a throwing constructor gets
// no destructor call, so the handle is closed here first. A Statement refers to its Database and
// must go before it, since sqlite3_close refuses while statements are open. A Transaction rolls
// back at the end of its scope unless Commit succeeded. NOMUTEX leaves it to callers not to use
// one connection from two threads at once.
Database::Database(const std::string& path, bool readOnly) : path_(path) {
  const int flags = readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  const int code = sqlite3_open_v2(path.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (code != SQLITE_OK) {
    const std::string reason = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
    sqlite3_close(db_);
    db_ = nullptr;
    throw HistoryError(code == SQLITE_CANTOPEN && readOnly ? HistoryError::Kind::Other : HistoryError::Kind::Unwritable,
                       "cannot open the history store " + path + ": " + reason);
  }
  sqlite3_extended_result_codes(db_, 1);
  // A reader waits for a writer's commit rather than failing at once.
  sqlite3_busy_timeout(db_, 5000);
}

Database::~Database() { sqlite3_close(db_); }

void Database::Execute(const char* sql) {
  char* message = nullptr;
  const int code = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
  // Freed before Fail throws, which takes its text from the code instead.
  sqlite3_free(message);
  if (code != SQLITE_OK) Fail(code, "cannot use");
}

void Database::Fail(int code, const std::string& doing) const {
  // Extended codes keep the primary one in the low byte: 266, a read error, gives 10,
  // SQLITE_IOERR. A code not listed below stays Other.
  const int primary = code & 0xff;
  HistoryError::Kind kind = HistoryError::Kind::Other;
  if (primary == SQLITE_NOTADB) kind = HistoryError::Kind::Refused;
  if (primary == SQLITE_FULL || primary == SQLITE_READONLY || primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN ||
      primary == SQLITE_PERM || primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
    kind = HistoryError::Kind::Unwritable;
  std::string reason = sqlite3_errstr(code);
  if (primary == SQLITE_NOTADB) reason = "not an SQLite database (the file is left as it is)";
  throw HistoryError(kind, doing + " the history store " + path_ + ": " + reason);
}

Statement::Statement(Database& db, const char* sql) : db_(db) {
  const int code = sqlite3_prepare_v2(db.Handle(), sql, -1, &stmt_, nullptr);
  if (code != SQLITE_OK) db.Fail(code, "cannot read");
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement& Statement::Bind(int index, std::int64_t value) {
  sqlite3_bind_int64(stmt_, index, value);
  return *this;
}

Statement& Statement::Bind(int index, const std::string& value) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so a temporary may be bound.
  sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  return *this;
}

Statement& Statement::Bind(int index, double value) {
  sqlite3_bind_double(stmt_, index, value);
  return *this;
}

Statement& Statement::BindOptional(int index, const std::optional<int>& value) {
  return value ? Bind(index, static_cast<std::int64_t>(*value)) : BindNull(index);
}

Statement& Statement::BindNull(int index) {
  sqlite3_bind_null(stmt_, index);
  return *this;
}

bool Statement::Step() {
  const int code = sqlite3_step(stmt_);
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  sqlite3_reset(stmt_);
  db_.Fail(code, "cannot use");
}

void Statement::Run() {
  while (Step()) {
  }
  Reset();
}

void Statement::Reset() {
  sqlite3_reset(stmt_);
  // A reset alone keeps the bindings; once cleared, a parameter left unbound next time is null,
  // not the previous row's value.
  sqlite3_clear_bindings(stmt_);
}

std::optional<int> Statement::OptionalInt(int column) const {
  // sqlite3_column_int gives 0 for null, so null is tested first.
  if (IsNull(column)) return std::nullopt;
  return sqlite3_column_int(stmt_, column);
}

std::string Statement::Text(int column) const {
  const unsigned char* text = sqlite3_column_text(stmt_, column);
  if (text == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

// IMMEDIATE takes the write lock at the start, so a busy store shows here and not halfway through
// the writes.
Transaction::Transaction(Database& db) : db_(db) { db_.Execute("BEGIN IMMEDIATE"); }

Transaction::~Transaction() {
  // The result is ignored, as a destructor must not throw.
  if (open_) sqlite3_exec(db_.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::Commit() {
  db_.Execute("COMMIT");
  // Reached only if COMMIT did not throw; otherwise the destructor still rolls back.
  open_ = false;
}

}  // namespace ovix::history
