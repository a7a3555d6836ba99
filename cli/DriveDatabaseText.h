// What show prints of the drive database: the family and database lines, the entry's warning, the
// name shown for an attribute, and the JSON members that carry them.
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "DriveSnapshot.h"
#include "TextTable.h"

namespace ovix::cli {

// "Model family:" and "Database:" rows.
void AddDriveDatabaseFacts(const DriveSnapshot& snapshot, TextTable& facts);
// "Database warning:" and the warning's lines, when the matched entry has one.
void PrintDatabaseWarning(const DriveSnapshot& snapshot, std::ostream& out);
// The database's name for the attribute, else the component's (or the tool's own).
std::string ShownName(const AttributeRow& row);

nlohmann::ordered_json NameOrNull(const std::string& text);
nlohmann::ordered_json RawFormatText(const drivedb::FormatSpec& format);
// {"file": …, "version": …, "warning": …, "matched": …, "refused": …}
nlohmann::ordered_json DriveDatabaseJson(const DriveSnapshot& snapshot);

}  // namespace ovix::cli
