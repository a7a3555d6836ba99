// Finds and reads the drive database file.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "DriveDatabaseFile.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace ovix::drivedb {

// Locates the drive database, reads it within a size bound, and falls back to the built-in table
// when no file gives usable entries. The search paths are in order of preference, since loading
// stops at the first file that holds entries. Each file tried is recorded with its identity from
// before the read, and a second look afterwards shows whether it changed meanwhile. A file named
// explicitly is the only one tried, and its failure is reported in Error; failures during the
// search are not.
std::vector<std::string> DatabaseSearchPaths(const std::string& programFolder) {
#ifdef _WIN32
  std::vector<std::string> paths;
  if (!programFolder.empty()) paths.push_back((std::filesystem::path(programFolder) / "drivedb.h").string());
  for (const char* variable : {"ProgramFiles", "ProgramW6432", "ProgramFiles(x86)"}) {
    if (const char* folder = std::getenv(variable); folder != nullptr && *folder != '\0') {
      paths.push_back((std::filesystem::path(folder) / "smartmontools" / "bin" / "drivedb.h").string());
    }
  }
  return paths;
#else
  (void)programFolder;
  return {"/var/lib/smartmontools/drivedb/drivedb.h", "/usr/share/smartmontools/drivedb.h"};
#endif
}

// On failure `error` is set and `text` may hold part of the file, so callers use `text` only after
// true. On success `error` is left as it was.
bool ReadDatabaseFile(const std::string& path, std::string& text, std::string& error) {
  std::error_code code;
  const std::filesystem::path file(path);
  if (!std::filesystem::is_regular_file(file, code)) {
    error = path + ": " + (code ? code.message() : std::string("not a regular file"));
    // Libraries differ on whether a missing file sets the code. Where it stays clear, this
    // replaces "not a regular file", which is then left for things such as folders.
    if (!code && !std::filesystem::exists(file, code)) error = path + ": " + std::strerror(ENOENT);
    return false;
  }
  const std::uintmax_t size = std::filesystem::file_size(file, code);
  if (code) {
    error = path + ": " + code.message();
    return false;
  }
  // Checked before the buffer is sized, so an oversized file costs no memory. A file of exactly
  // the bound is accepted.
  if (size > kLargestDatabaseFile) {
    error = path + ": larger than " + std::to_string(kLargestDatabaseFile) + " bytes";
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = path + ": cannot be opened: " + std::strerror(errno);
    return false;
  }
  // One read of the size found (a character-wise copy costs more than the parse); a file that grew
  // since is read on to its end, up to the bound.
  text.resize(static_cast<std::size_t>(size));
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A file that shrank since its size was taken delivers fewer bytes, and the unused tail is cut
  // off.
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (in.bad()) {
    error = path + ": cannot be read";
    return false;
  }
  // The stream is still good only if every requested byte came. With 10000 bytes expected and
  // 15000 present, the loop appends 4096 and then 904; that last short read fails, but its count
  // keeps the loop going once more.
  if (in) {
    char chunk[4096];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
      text.append(chunk, static_cast<std::size_t>(in.gcount()));
      if (text.size() > kLargestDatabaseFile) {
        error = path + ": larger than " + std::to_string(kLargestDatabaseFile) + " bytes";
        return false;
      }
    }
    if (in.bad()) {
      error = path + ": cannot be read";
      return false;
    }
  }
  return true;
}

// A file that cannot be examined yields the default identity, so its appearance or removal between
// two calls shows up as a difference.
FileIdentity IdentityOf(const std::string& path) {
  FileIdentity identity;
#ifdef _WIN32
  std::error_code code;
  const std::filesystem::path file(path);
  if (!std::filesystem::is_regular_file(file, code)) return identity;
  identity.Exists = true;
  identity.Size = std::filesystem::file_size(file, code);
  identity.Modified = static_cast<std::int64_t>(std::filesystem::last_write_time(file, code).time_since_epoch().count());
#else
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return identity;
  const auto nanoseconds = [](const timespec& time) {
    // 2 seconds and 5 nanoseconds become 2000000005, so changes within one second can still be
    // told apart.
    return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
  };
  identity.Exists = true;
  identity.Size = static_cast<std::uint64_t>(status.st_size);
  identity.Modified = nanoseconds(status.st_mtim);
  // The change time moves even when the modification time is set back, and inode and device reveal
  // a file replaced by another under the same name.
  identity.Changed = nanoseconds(status.st_ctim);
  identity.Inode = static_cast<std::uint64_t>(status.st_ino);
  identity.Device = static_cast<std::uint64_t>(status.st_dev);
#endif
  return identity;
}

bool HoldsEntries(const DriveDatabase& database) { return !database.Drives.empty() || !database.Defaults.empty(); }

namespace {

// "line 3: expected 5 fields, found 2", or nothing when the parser refused nothing.
std::string FirstRefusal(const DriveDatabase& database) {
  if (database.Refused.empty()) return std::string();
  const RefusedEntry& first = database.Refused.front();
  return " (line " + std::to_string(first.Line) + ": " + first.Reason + ")";
}

}  // namespace

namespace {

// Reads `path` into `text` as ReadDatabaseFile does, noting the file as considered and whether it
// stayed as it was while read.
bool ReadConsidered(const std::string& path, std::string& text, std::string& error, LoadedDatabase& loaded) {
  // Taken before the file is opened, so that a change during the read falls between the two looks.
  const FileIdentity before = IdentityOf(path);
  loaded.Considered.push_back(ConsideredFile{path, before});
  const bool read = ReadDatabaseFile(path, text, error);
  // The flag is only ever cleared here, so one changed file marks the whole load.
  if (IdentityOf(path) != before) loaded.Stable = false;
  return read;
}

}  // namespace

LoadedDatabase LoadDriveDatabase(const std::optional<std::string>& explicitFile,
                                 const std::vector<std::string>& searchPaths) {
  LoadedDatabase loaded;
  std::string text;
  if (explicitFile) {
    if (!ReadConsidered(*explicitFile, text, loaded.Error, loaded)) {
      loaded.Database = BuiltinDriveDatabase();
      return loaded;
    }
    DriveDatabase parsed = ParseDriveDatabase(text, *explicitFile);
    // Refused entries alone do not reject a file; one readable entry is enough.
    if (!HoldsEntries(parsed)) {
      loaded.Error = *explicitFile + ": not a drive database: no entry could be read" + FirstRefusal(parsed);
      loaded.Database = BuiltinDriveDatabase();
      return loaded;
    }
    loaded.Database = std::move(parsed);
    return loaded;
  }
  for (const std::string& path : searchPaths) {
    std::string ignored;
    // An unreadable path is skipped without a message, while a file that was read but holds no
    // entries is noted in PassedOver.
    if (!ReadConsidered(path, text, ignored, loaded)) continue;
    DriveDatabase parsed = ParseDriveDatabase(text, path);
    if (!HoldsEntries(parsed)) {
      loaded.PassedOver.push_back(path);
      continue;
    }
    loaded.Database = std::move(parsed);
    return loaded;
  }
  loaded.Database = BuiltinDriveDatabase();
  return loaded;
}

LoadedDatabase LoadDriveDatabase(const std::optional<std::string>& explicitFile, const std::string& programFolder) {
  // The search paths are worked out even when a file is named, but are not read then.
  return LoadDriveDatabase(explicitFile, DatabaseSearchPaths(programFolder));
}

}  // namespace ovix::drivedb
