// A thin owner of an SQLite connection and its prepared statements; every value goes in through a
// bound parameter, never through the statement's text.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>

#include "OvixHistory.h"

namespace ovix::history {

class Statement;

class Database {
 public:
  Database(const std::string& path, bool readOnly);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Runs statements without parameters (schema, pragmas, transactions).
  void Execute(const char* sql);
  std::int64_t LastInsertId() const { return sqlite3_last_insert_rowid(db_); }
  sqlite3* Handle() const { return db_; }
  const std::string& Path() const { return path_; }

  // A failure of the last call, as a HistoryError naming the file: a full disk or a read-only file
  // is Unwritable, a file that is no SQLite database is Refused.
  [[noreturn]] void Fail(int code, const std::string& doing) const;

 private:
  sqlite3* db_ = nullptr;
  std::string path_;
};

class Statement {
 public:
  Statement(Database& db, const char* sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int index, std::int64_t value);
  Statement& Bind(int index, const std::string& value);
  Statement& Bind(int index, double value);
  Statement& BindOptional(int index, const std::optional<int>& value);
  Statement& BindNull(int index);
  // Steps once: true while a row is there.
  bool Step();
  // Steps to the end (statements without rows) and resets for the next use.
  void Run();
  void Reset();

  std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
  double Real(int column) const { return sqlite3_column_double(stmt_, column); }
  bool IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
  std::optional<int> OptionalInt(int column) const;
  std::string Text(int column) const;

 private:
  Database& db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// A transaction rolled back unless committed.
class Transaction {
 public:
  explicit Transaction(Database& db);
  ~Transaction();
  void Commit();

 private:
  Database& db_;
  bool open_ = true;
};

}  // namespace ovix::history
