// Builds an index from a loaded database, tells whether it still holds, and looks drives up through
// it: only the entries whose required texts a model holds are read back from the file and parsed,
// in file order, so the first match is the one the whole file gives.
#include <fstream>

#include "DatabaseIndex.h"
#include "ModelPattern.h"

namespace ovix::drivedb {

namespace {

// The text of `span` in `file`; nothing when it cannot be read whole.
std::optional<std::string> ReadSpan(std::ifstream& file, const TextSpan& span) {
  std::string text(span.Length, '\0');
  file.seekg(static_cast<std::streamoff>(span.Offset));
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A span reaching past the end of the file puts the stream in a failed state, as does a file
  // that did not open, so a partial text is never returned.
  if (!file || static_cast<std::size_t>(file.gcount()) != text.size()) return std::nullopt;
  return text;
}

// A cheap filter ahead of the regular expression: one required text found is enough, and an entry
// that lists none has to be tried for every model. Entries let through may still not match;
// MatchEntry decides that.
bool CanMatch(const IndexedEntry& entry, std::string_view model) {
  if (entry.Required.empty()) return true;
  for (const std::string& required : entry.Required) {
    if (model.find(required) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

// The leading word keeps the two cases apart: an explicit file /a gives "file\n/a", a lone search
// path /a gives "search\n/a". The order of the paths is part of the key.
std::string SearchKeyOf(const std::optional<std::string>& explicitFile, const std::vector<std::string>& searchPaths) {
  if (explicitFile) return "file\n" + *explicitFile;
  std::string key = "search";
  for (const std::string& path : searchPaths) key += "\n" + path;
  return key;
}

// Gives nothing for a database that is built in, was loaded with an error or is not Stable, or
// whose source is not the last file considered. Entries keep the order of Drives, since the first
// match wins at lookup.
std::optional<DatabaseIndex> IndexOf(const LoadedDatabase& loaded, const std::string& searchKey) {
  const DriveDatabase& database = loaded.Database;
  if (database.BuiltIn || !loaded.Error.empty() || !loaded.Stable || loaded.Considered.empty() ||
      loaded.Considered.back().Path != database.Source) {
    return std::nullopt;
  }
  DatabaseIndex index;
  index.SearchKey = searchKey;
  index.Considered = loaded.Considered;
  index.PassedOver = loaded.PassedOver;
  index.Source = database.Source;
  index.Version = database.Version;
  index.Default = database.DefaultSpan;
  index.Refused = database.Refused;
  index.Entries.reserve(database.Drives.size());
  for (const DriveEntry& drive : database.Drives) {
    IndexedEntry entry;
    entry.Line = drive.Line;
    entry.Span = drive.Span;
    if (drive.Pattern) {
      for (const std::string_view required : drive.Pattern->Analysis().Required) entry.Required.emplace_back(required);
    }
    index.Entries.push_back(std::move(entry));
  }
  return index;
}

// Checks each considered file and not just the source, since a change in another one could alter
// which file gets used.
bool StillCurrent(const DatabaseIndex& index) {
  for (const ConsideredFile& file : index.Considered) {
    if (IdentityOf(file.Path) != file.Identity) return false;
  }
  return true;
}

IndexedDatabase::IndexedDatabase(DatabaseIndex index, DriveDatabase header)
    : index_(std::move(index)), header_(std::move(header)) {}

std::unique_ptr<IndexedDatabase> IndexedDatabase::Open(DatabaseIndex index, std::string& why) {
  if (!StillCurrent(index)) {
    why = "a database file changed since the index was made";
    return nullptr;
  }
  DriveDatabase header;
  header.Source = index.Source;
  header.Version = index.Version;
  header.Refused = index.Refused;
  // Length 0 stands for no DEFAULT entry; Defaults then stays empty and LookUpDrive falls back to
  // the built-in ones.
  if (index.Default.Length != 0) {
    std::ifstream file(index.Source, std::ios::binary);
    const std::optional<std::string> text = ReadSpan(file, index.Default);
    if (!text) {
      why = "the DEFAULT entry cannot be read back";
      return nullptr;
    }
    DriveDatabase parsed = ParseDriveDatabase(*text, index.Source);
    if (parsed.DefaultSpan.Length == 0 || !parsed.Refused.empty() || !parsed.Drives.empty()) {
      why = "the DEFAULT entry does not read back";
      return nullptr;
    }
    header.Defaults = std::move(parsed.Defaults);
    header.DefaultSpan = index.Default;
  }
  return std::unique_ptr<IndexedDatabase>(new IndexedDatabase(std::move(index), std::move(header)));
}

// Collects the entries worth trying for a model and caches them by model; null when the file no
// longer gives what was indexed. The caller must hold mutex_, as LookUp does. A failure is not
// cached, so the next call reads the file again.
const DriveDatabase* IndexedDatabase::CandidatesFor(const std::string& model) {
  const auto known = byModel_.find(model);
  if (known != byModel_.end()) return known->second.get();
  auto candidates = std::make_unique<DriveDatabase>();
  candidates->Source = header_.Source;
  candidates->Version = header_.Version;
  candidates->Defaults = header_.Defaults;
  std::ifstream file(index_.Source, std::ios::binary);
  for (const IndexedEntry& entry : index_.Entries) {
    if (!CanMatch(entry, model)) continue;
    const std::optional<std::string> text = ReadSpan(file, entry.Span);
    if (!text) return nullptr;
    DriveDatabase parsed = ParseDriveDatabase(*text, index_.Source);
    // The index lists only entries that parsed as drives, so a span that yields anything else
    // means file and index disagree.
    if (parsed.Drives.size() != 1 || !parsed.Refused.empty()) return nullptr;
    DriveEntry& drive = parsed.Drives.front();
    drive.Line = entry.Line;
    drive.Span = entry.Span;
    candidates->Drives.push_back(std::move(drive));
  }
  // What was read is the indexed text only while the file is still the one indexed.
  if (IdentityOf(index_.Source) != index_.Considered.back().Identity) return nullptr;
  return byModel_.emplace(model, std::move(candidates)).first->second.get();
}

// An empty result means the index could not serve the request, while an unknown model gives
// knowledge with a null Entry. A non-null Entry points into a database owned by byModel_, so it
// must not be used after this object is gone.
std::optional<DriveKnowledge> IndexedDatabase::LookUp(std::string_view model, std::string_view firmware,
                                                      DriveKind kind) {
  const std::lock_guard<std::mutex> lock(mutex_);
  const DriveDatabase* candidates = CandidatesFor(std::string(model));
  if (candidates == nullptr) return std::nullopt;
  return LookUpDrive(*candidates, model, firmware, kind);
}

}  // namespace ovix::drivedb
