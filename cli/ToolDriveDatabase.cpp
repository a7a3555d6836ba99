// Loads the drive database once per run and looks drives up in it: through the index kept in the
// cache folder while it holds (only the entries a model may match are read), else by reading the
// whole file, after which the index is written for the next run.
#include "ToolDriveDatabase.h"

#include <memory>
#include <system_error>

#include "AtaSectors.h"
#include "CacheFolder.h"
#include "DatabaseIndex.h"
#include "DriveText.h"
#include "ExecutablePath.h"
#include "ExitCodes.h"
#include "FileOutput.h"

namespace ovix::cli {

namespace {

// An index larger than this is no index of ours (Debian's file gives about 60 KB).
constexpr std::size_t kLargestIndex = 4u << 20;

struct DatabaseChoice {
  std::optional<std::string> File;
  std::optional<drivedb::DriveDatabase> Loaded;
  std::ostream* Notes = nullptr;
  bool NotesWritten = false;
  bool IndexTried = false;
  bool IndexFailed = false;  // a lookup found the file changed: the whole file is read from then on
  // Kept for the run once opened: knowledge it gave points into it.
  std::unique_ptr<drivedb::IndexedDatabase> Indexed;
};

DatabaseChoice& Choice() {
  static DatabaseChoice choice;
  return choice;
}

std::vector<std::string> SearchPaths() { return drivedb::DatabaseSearchPaths(ExecutablePath().parent_path().string()); }

std::string SearchKey(const DatabaseChoice& choice) { return drivedb::SearchKeyOf(choice.File, SearchPaths()); }

// The index file: one for the file found on the search paths and one for a file named with
// --drivedb, so that runs with a named file do not replace the other's index and runs over many
// named files keep one file, not one each.
std::optional<std::filesystem::path> IndexFile(const DatabaseChoice& choice) {
  const std::optional<std::filesystem::path> folder = ToolCacheFolder();
  if (!folder) return std::nullopt;
  return *folder / (choice.File ? "drivedb-named.index" : "drivedb.index");
}

void WriteNotesOnce(DatabaseChoice& choice, const drivedb::LoadedDatabase& loaded) {
  if (choice.NotesWritten) return;
  choice.NotesWritten = true;
  if (choice.Notes != nullptr) WriteDatabaseNotes(loaded, *choice.Notes);
}

// Opens the index of this run's search when the cache holds one that is still current.
drivedb::IndexedDatabase* OpenIndex(DatabaseChoice& choice) {
  if (choice.Indexed || choice.IndexTried) return choice.IndexFailed ? nullptr : choice.Indexed.get();
  choice.IndexTried = true;
  const std::string key = SearchKey(choice);
  const std::optional<std::filesystem::path> file = IndexFile(choice);
  if (!file) return nullptr;
  // None yet, or unreadable: the whole file is read and the index written anew.
  std::string bytes;
  std::string why;
  if (!drivedb::ReadDatabaseFile(file->string(), bytes, why) || bytes.size() > kLargestIndex) return nullptr;
  std::optional<drivedb::DatabaseIndex> index = drivedb::DecodeIndex(bytes, why);
  if (!index || index->SearchKey != key) return nullptr;
  choice.Indexed = drivedb::IndexedDatabase::Open(std::move(*index), why);
  if (!choice.Indexed) return nullptr;
  drivedb::LoadedDatabase notes;
  notes.Database = choice.Indexed->Header();
  notes.PassedOver = choice.Indexed->Index().PassedOver;
  WriteNotesOnce(choice, notes);
  return choice.Indexed.get();
}

// Writes the index of a whole-file load for the next run; a cache that cannot be written only
// costs the next run the whole file again.
void SaveIndex(const DatabaseChoice& choice, const drivedb::LoadedDatabase& loaded) {
  const std::string key = SearchKey(choice);
  const std::optional<drivedb::DatabaseIndex> index = drivedb::IndexOf(loaded, key);
  const std::optional<std::filesystem::path> file = IndexFile(choice);
  if (!index || !file) return;
  std::error_code error;
  std::filesystem::create_directories(file->parent_path(), error);
  if (error) return;
  try {
    ReplaceFileAtomically(file->string(), drivedb::EncodeIndex(*index));
  } catch (const CliError&) {
  }
}

}  // namespace

void ChooseDriveDatabase(const std::optional<std::string>& file, std::ostream* notes) {
  DatabaseChoice& choice = Choice();
  if (choice.File != file) {
    choice.Loaded.reset();
    choice.NotesWritten = false;
    choice.IndexTried = false;
    choice.IndexFailed = false;
    choice.Indexed.reset();
  }
  choice.File = file;
  choice.Notes = notes;
}

void WriteDatabaseNotes(const drivedb::LoadedDatabase& loaded, std::ostream& notes) {
  for (const std::string& path : loaded.PassedOver) {
    notes << "ovixsmart: note: " << ForDisplayOsText(path) << " is not a drive database (no entry could be read); "
          << (loaded.Database.BuiltIn ? std::string("using the built-in table")
                                      : "using " + ForDisplayOsText(loaded.Database.Source))
          << '\n';
  }
  const std::vector<drivedb::RefusedEntry>& refused = loaded.Database.Refused;
  if (refused.empty()) return;
  const std::string file = ForDisplayOsText(loaded.Database.Source);
  for (std::size_t i = 0; i < refused.size() && i < kRefusalsNamed; ++i) {
    notes << "ovixsmart: note: " << file << ", line " << refused[i].Line
          << ": entry left out: " << ForDisplayOsText(refused[i].Reason) << '\n';
  }
  if (refused.size() > kRefusalsNamed) {
    const std::size_t more = refused.size() - kRefusalsNamed;
    notes << "ovixsmart: note: " << file << ": " << more << " more " << (more == 1 ? "entry" : "entries")
          << " left out\n";
  }
}

const drivedb::DriveDatabase& ToolDriveDatabase() {
  DatabaseChoice& choice = Choice();
  if (!choice.Loaded) {
    drivedb::LoadedDatabase loaded = drivedb::LoadDriveDatabase(choice.File, SearchPaths());
    if (!loaded.Error.empty()) throw CliError(kExitFile, "drive database " + loaded.Error);
    WriteNotesOnce(choice, loaded);
    if (!choice.Indexed) SaveIndex(choice, loaded);
    choice.Loaded = std::move(loaded.Database);
  }
  return *choice.Loaded;
}

const drivedb::DriveDatabase& ToolDatabaseHeader() {
  DatabaseChoice& choice = Choice();
  if (choice.Loaded) return *choice.Loaded;
  if (const drivedb::IndexedDatabase* indexed = OpenIndex(choice)) return indexed->Header();
  return ToolDriveDatabase();
}

drivedb::DriveKind DriveKindOf(const std::optional<platform::AtaSector>& identify) {
  constexpr std::size_t kRotationRateWord = 217;  // nominal media rotation rate
  constexpr unsigned kNonRotating = 0x0001;
  constexpr unsigned kSlowestRate = 0x0401;
  constexpr unsigned kFastestRate = 0xFFFE;
  if (!identify) return drivedb::DriveKind::Any;
  const auto record = platform::FromSector<platform::AtaIdentifySector>(*identify);
  const unsigned rate = record.Words88To254[kRotationRateWord - 88];
  if (rate == kNonRotating) return drivedb::DriveKind::Ssd;
  if (rate >= kSlowestRate && rate <= kFastestRate) return drivedb::DriveKind::Hdd;
  return drivedb::DriveKind::Any;
}

drivedb::DriveKnowledge KnowledgeOf(const std::string& model, const std::string& firmware, drivedb::DriveKind kind) {
  DatabaseChoice& choice = Choice();
  if (!choice.Loaded) {
    if (drivedb::IndexedDatabase* indexed = OpenIndex(choice)) {
      if (std::optional<drivedb::DriveKnowledge> knowledge = indexed->LookUp(model, firmware, kind)) return *knowledge;
      choice.IndexFailed = true;
    }
  }
  return drivedb::LookUpDrive(ToolDriveDatabase(), model, firmware, kind);
}

void ApplyFormats(health::DriveReading& reading, const std::string& model, const std::string& firmware,
                  drivedb::DriveKind kind) {
  const drivedb::DriveKnowledge knowledge = KnowledgeOf(model, firmware, kind);
  for (health::AttributeReading& attribute : reading.Attributes) attribute.Format = knowledge.FormatOf(attribute.Id);
}

}  // namespace ovix::cli
