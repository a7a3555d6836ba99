// The drive database the tool uses in this run: the file given with --drivedb, else the first one
// found (see DriveDatabaseFile.h), else the built-in table. Read once, on first use.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>

#include "DriveDatabase.h"
#include "DriveDatabaseFile.h"
#include "DeviceBackend.h"
#include "OvixSmartHealth.h"

namespace ovix::cli {

// Records the user's choice; nothing is read yet. `notes` (may be null) hears, once per run when
// the file is read, of the entries the file's parser refused and of files passed over.
void ChooseDriveDatabase(const std::optional<std::string>& file, std::ostream* notes = nullptr);

// At most this many refused entries are named one by one; the rest are counted.
constexpr std::size_t kRefusalsNamed = 10;

// The notes about a loaded database, one line each, as ChooseDriveDatabase's stream hears them.
void WriteDatabaseNotes(const drivedb::LoadedDatabase& loaded, std::ostream& notes);

// The database; throws CliError (exit 5) naming the file when the one given cannot be read or is
// no drive database.
const drivedb::DriveDatabase& ToolDriveDatabase();

// The database's source, version, DEFAULT and refused entries, without reading every entry where
// the cache holds a current index of it (the drive entries are then empty: use KnowledgeOf).
const drivedb::DriveDatabase& ToolDatabaseHeader();

// The kind of drive its IDENTIFY data says (word 217, the nominal media rotation rate): 1 is a
// non-rotating medium (SSD), 0401h..FFFEh a rotation rate (HDD); 0 (not reported), a reserved
// value or no IDENTIFY data give Any, and presets of both kinds apply.
drivedb::DriveKind DriveKindOf(const std::optional<platform::AtaSector>& identify);

// What the database knows of a drive; `kind` leaves out the presets meant for the other kind.
drivedb::DriveKnowledge KnowledgeOf(const std::string& model, const std::string& firmware,
                                    drivedb::DriveKind kind = drivedb::DriveKind::Any);

// Gives each attribute of `reading` the format the database has for the drive, so that the
// verdict reads counts through it.
void ApplyFormats(health::DriveReading& reading, const std::string& model, const std::string& firmware,
                  drivedb::DriveKind kind);

}  // namespace ovix::cli
