// Loads the drive database once per run and looks drives up in it.
#include "ToolDriveDatabase.h"

#include "AtaSectors.h"
#include "DriveText.h"
#include "ExecutablePath.h"
#include "ExitCodes.h"

namespace ovix::cli {

namespace {

struct DatabaseChoice {
  std::optional<std::string> File;
  std::optional<drivedb::DriveDatabase> Loaded;
  std::ostream* Notes = nullptr;
};

DatabaseChoice& Choice() {
  static DatabaseChoice choice;
  return choice;
}

}  // namespace

void ChooseDriveDatabase(const std::optional<std::string>& file, std::ostream* notes) {
  DatabaseChoice& choice = Choice();
  if (choice.File != file) choice.Loaded.reset();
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
    drivedb::LoadedDatabase loaded =
        drivedb::LoadDriveDatabase(choice.File, ExecutablePath().parent_path().string());
    if (!loaded.Error.empty()) throw CliError(kExitFile, "drive database " + loaded.Error);
    if (choice.Notes != nullptr) WriteDatabaseNotes(loaded, *choice.Notes);
    choice.Loaded = std::move(loaded.Database);
  }
  return *choice.Loaded;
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
  return drivedb::LookUpDrive(ToolDriveDatabase(), model, firmware, kind);
}

void ApplyFormats(health::DriveReading& reading, const std::string& model, const std::string& firmware,
                  drivedb::DriveKind kind) {
  const drivedb::DriveKnowledge knowledge = KnowledgeOf(model, firmware, kind);
  for (health::AttributeReading& attribute : reading.Attributes) attribute.Format = knowledge.FormatOf(attribute.Id);
}

}  // namespace ovix::cli
