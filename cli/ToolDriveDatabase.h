// The drive database the tool uses in this run: the file given with --drivedb, else the first one
// found (see DriveDatabaseFile.h), else the built-in table. Read once, on first use.
#pragma once

#include <optional>
#include <string>

#include "DriveDatabase.h"
#include "OvixSmartHealth.h"

namespace ovix::cli {

// Records the user's choice; nothing is read yet.
void ChooseDriveDatabase(const std::optional<std::string>& file);

// The database; throws CliError (exit 5) naming the file when the one given cannot be read.
const drivedb::DriveDatabase& ToolDriveDatabase();

// What the database knows of a drive.
drivedb::DriveKnowledge KnowledgeOf(const std::string& model, const std::string& firmware);

// Gives each attribute of `reading` the format the database has for the drive, so that the
// verdict reads counts through it.
void ApplyFormats(health::DriveReading& reading, const std::string& model, const std::string& firmware);

}  // namespace ovix::cli
