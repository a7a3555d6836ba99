// An index of a parsed drive database, kept in a cache file between runs, so that a short command
// reads and parses only the entries its drives' models can match instead of the whole file: per
// entry its line, where it stands in the file and the texts every model it matches must hold. An
// index is used only while every file the load looked at is as it was when the index was made.
#pragma once

#include <memory>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DriveDatabase.h"
#include "DriveDatabaseFile.h"

namespace ovix::drivedb {

struct IndexedEntry {
  int Line = 0;
  TextSpan Span;
  std::vector<std::string> Required;  // a model it matches holds one of these; empty: any model may match
};

struct DatabaseIndex {
  std::string SearchKey;  // what was asked for: the file named, or the places looked in
  std::vector<ConsideredFile> Considered;
  std::vector<std::string> PassedOver;
  std::string Source;  // the file used: the last one considered
  std::string Version;
  TextSpan Default;  // empty without a DEFAULT entry
  std::vector<RefusedEntry> Refused;
  std::vector<IndexedEntry> Entries;  // the drive entries, in file order
};

// The key of a load: the file named, else the places looked in.
std::string SearchKeyOf(const std::optional<std::string>& explicitFile, const std::vector<std::string>& searchPaths);

// The index of a database loaded from a file; nothing for the built-in table, a failed load, or a
// file that changed while it was read.
std::optional<DatabaseIndex> IndexOf(const LoadedDatabase& loaded, const std::string& searchKey);

// The bytes of an index file, and back. Decoding refuses (nothing, `why` set) anything that is not
// a whole index of this format: another format's or a cut or damaged file.
std::string EncodeIndex(const DatabaseIndex& index);
std::optional<DatabaseIndex> DecodeIndex(std::string_view bytes, std::string& why);

// True when every file the index's load looked at is as it was then.
bool StillCurrent(const DatabaseIndex& index);

// Lookups through an index: the entries a model may match are read from the file and parsed on
// first use of that model. Safe to use from several threads.
class IndexedDatabase {
 public:
  // Nothing (with `why`) when the file is no longer the one indexed or its DEFAULT entry does not
  // read back.
  static std::unique_ptr<IndexedDatabase> Open(DatabaseIndex index, std::string& why);

  // The database without its drive entries: source, version, DEFAULT and the refused entries.
  const DriveDatabase& Header() const { return header_; }
  const DatabaseIndex& Index() const { return index_; }

  // What LookUpDrive over the whole file gives; nothing when an entry no longer reads back as the
  // index says (the file changed): the caller then reads the whole file. The result points into
  // this object, which must outlive it.
  std::optional<DriveKnowledge> LookUp(std::string_view model, std::string_view firmware,
                                       DriveKind kind = DriveKind::Any);

 private:
  IndexedDatabase(DatabaseIndex index, DriveDatabase header);
  // The entries `model` may match, parsed; null when one does not read back.
  const DriveDatabase* CandidatesFor(const std::string& model);

  DatabaseIndex index_;
  DriveDatabase header_;
  std::mutex mutex_;
  std::map<std::string, std::unique_ptr<DriveDatabase>> byModel_;
};

}  // namespace ovix::drivedb
