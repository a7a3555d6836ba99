// Loads the drive database once per run and looks drives up in it.
#include "ToolDriveDatabase.h"

#include "DriveDatabaseFile.h"
#include "ExecutablePath.h"
#include "ExitCodes.h"

namespace ovix::cli {

namespace {

struct DatabaseChoice {
  std::optional<std::string> File;
  std::optional<drivedb::DriveDatabase> Loaded;
};

DatabaseChoice& Choice() {
  static DatabaseChoice choice;
  return choice;
}

}  // namespace

void ChooseDriveDatabase(const std::optional<std::string>& file) {
  DatabaseChoice& choice = Choice();
  if (choice.File != file) choice.Loaded.reset();
  choice.File = file;
}

const drivedb::DriveDatabase& ToolDriveDatabase() {
  DatabaseChoice& choice = Choice();
  if (!choice.Loaded) {
    drivedb::LoadedDatabase loaded =
        drivedb::LoadDriveDatabase(choice.File, ExecutablePath().parent_path().string());
    if (!loaded.Error.empty()) throw CliError(kExitFile, "drive database " + loaded.Error);
    choice.Loaded = std::move(loaded.Database);
  }
  return *choice.Loaded;
}

drivedb::DriveKnowledge KnowledgeOf(const std::string& model, const std::string& firmware) {
  return drivedb::LookUpDrive(ToolDriveDatabase(), model, firmware);
}

void ApplyFormats(health::DriveReading& reading, const std::string& model, const std::string& firmware) {
  const drivedb::DriveKnowledge knowledge = KnowledgeOf(model, firmware);
  for (health::AttributeReading& attribute : reading.Attributes) attribute.Format = knowledge.FormatOf(attribute.Id);
}

}  // namespace ovix::cli
