// Where the drive database file is looked for, and loading it: the file the user names, else the
// copy update-smart-drivedb keeps, else the packaged one (on Windows also beside the program and in
// the smartmontools install folder), else our built-in table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DriveDatabase.h"

namespace ovix::drivedb {

// The places looked in, in order, when the user names no file. `programFolder` is the folder of
// the running program (used on Windows; may be empty).
std::vector<std::string> DatabaseSearchPaths(const std::string& programFolder);

// What tells one state of a file from another without reading it: a file that is written, replaced,
// truncated or has its rights changed gets another identity.
struct FileIdentity {
  bool Exists = false;
  std::uint64_t Size = 0;
  std::int64_t Modified = 0;  // nanoseconds
  std::int64_t Changed = 0;   // the status change time, nanoseconds (0 where the system keeps none)
  std::uint64_t Inode = 0;
  std::uint64_t Device = 0;
  bool operator==(const FileIdentity&) const = default;
};
FileIdentity IdentityOf(const std::string& path);

// A file the load looked at, as it was then.
struct ConsideredFile {
  std::string Path;
  FileIdentity Identity;
  bool operator==(const ConsideredFile&) const = default;
};

struct LoadedDatabase {
  DriveDatabase Database;  // the built-in table when no file could be used
  std::string Error;       // set when the file the user named could not be read or holds no entry
  // Files found on the search paths that hold no entry (see HoldsEntries), passed over for the
  // next place.
  std::vector<std::string> PassedOver;
  // Every file looked at, in order, up to the one used; Stable is false when one of them changed
  // while it was read (what was read may then be neither its old text nor its new).
  std::vector<ConsideredFile> Considered;
  bool Stable = true;
};

// True when the parsed text gave at least one drive entry or a DEFAULT entry: what tells a drive
// database from any other file (a file of random bytes gives only refusals).
bool HoldsEntries(const DriveDatabase& database);

// Files larger than this are refused (the real one is under 1 MiB).
constexpr std::size_t kLargestDatabaseFile = 16u << 20;

// Reads `explicitFile` when given (an error when it cannot be read or holds no entry), else the
// first of `searchPaths` that exists and holds entries, else the built-in table.
LoadedDatabase LoadDriveDatabase(const std::optional<std::string>& explicitFile,
                                 const std::vector<std::string>& searchPaths);
// The same over DatabaseSearchPaths(programFolder).
LoadedDatabase LoadDriveDatabase(const std::optional<std::string>& explicitFile, const std::string& programFolder);

// Reads one file; false with `error` naming the file and the reason when it cannot.
bool ReadDatabaseFile(const std::string& path, std::string& text, std::string& error);

}  // namespace ovix::drivedb
