// The drive database's part of show, as text and as JSON.
#include "DriveDatabaseText.h"

#include <sstream>

#include "DriveText.h"

namespace ovix::cli {

void AddDriveDatabaseFacts(const DriveSnapshot& snapshot, TextTable& facts) {
  facts.AddRow({"Model family:", snapshot.ModelFamily.empty() ? "not in the drive database" : ForDisplay(snapshot.ModelFamily)});
  std::string source = snapshot.DatabaseFile.empty() ? std::string("built-in table (no drivedb.h found)")
                                                     : ForDisplayOsText(snapshot.DatabaseFile);
  if (!snapshot.DatabaseVersion.empty()) source += " (" + ForDisplay(snapshot.DatabaseVersion) + ")";
  facts.AddRow({"Database:", source});
}

void PrintDatabaseWarning(const DriveSnapshot& snapshot, std::ostream& out) {
  if (snapshot.DatabaseWarning.empty()) return;
  out << "Database warning:\n";
  std::istringstream lines(snapshot.DatabaseWarning);
  std::string line;
  while (std::getline(lines, line)) out << "  " << ForDisplay(line) << '\n';
}

std::string ShownName(const AttributeRow& row) { return row.DatabaseName.empty() ? row.Name : row.DatabaseName; }

nlohmann::ordered_json NameOrNull(const std::string& text) {
  return text.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(ToUtf8(text));
}

nlohmann::ordered_json RawFormatText(const drivedb::FormatSpec& format) {
  std::string text(drivedb::RawFormatName(format.Format));
  if (!format.ByteOrder.empty()) text += ":" + format.ByteOrder;
  return text;
}

nlohmann::ordered_json DriveDatabaseJson(const DriveSnapshot& snapshot) {
  return {{"file", snapshot.DatabaseFile.empty() ? nlohmann::ordered_json(nullptr)
                                                 : nlohmann::ordered_json(snapshot.DatabaseFile)},
          {"version", NameOrNull(snapshot.DatabaseVersion)},
          {"warning", NameOrNull(snapshot.DatabaseWarning)}};
}

}  // namespace ovix::cli
