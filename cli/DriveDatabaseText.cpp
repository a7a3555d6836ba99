// The drive database's part of show, as text and as JSON.
#include "DriveDatabaseText.h"

#include <sstream>

#include "DriveText.h"

namespace ovix::cli {

namespace {

// Turns the drive-database fields of a DriveSnapshot into the output of show, once as text and
// once as JSON. The text side puts words in place of an empty field, while the JSON side gives
// null for it, so a script can tell a missing value from a real one. The functions keep no state
// and only read the snapshot. An empty family has two readings, and InDatabase decides which one
// is printed.
std::string FamilyText(const DriveSnapshot& snapshot) {
  if (!snapshot.ModelFamily.empty()) return ForDisplay(snapshot.ModelFamily);
  // Some entries name models without a family; their presets and warning still apply.
  return snapshot.InDatabase ? "none named (the drive is in the drive database)" : "not in the drive database";
}

}  // namespace

void AddDriveDatabaseFacts(const DriveSnapshot& snapshot, TextTable& facts) {
  facts.AddRow({"Model family:", FamilyText(snapshot)});
  std::string source = snapshot.DatabaseFile.empty() ? std::string("built-in table (no drivedb.h found)")
                                                     : ForDisplayOsText(snapshot.DatabaseFile);
  if (!snapshot.DatabaseVersion.empty()) source += " (" + ForDisplay(snapshot.DatabaseVersion) + ")";
  if (snapshot.DatabaseRefused > 0) {
    source += ", " + std::to_string(snapshot.DatabaseRefused) +
              (snapshot.DatabaseRefused == 1 ? " entry" : " entries") + " left out as malformed";
  }
  facts.AddRow({"Database:", source});
}

void PrintDatabaseWarning(const DriveSnapshot& snapshot, std::ostream& out) {
  if (snapshot.DatabaseWarning.empty()) return;
  out << "Database warning:\n";
  // Split before ForDisplay, so that each line of the warning gets its own indent. A line end at
  // the very end adds no blank line.
  std::istringstream lines(snapshot.DatabaseWarning);
  std::string line;
  while (std::getline(lines, line)) out << "  " << ForDisplay(line) << '\n';
}

std::string ShownName(const AttributeRow& row) { return row.DatabaseName.empty() ? row.Name : row.DatabaseName; }

// ToUtf8 comes first because nlohmann::json throws on invalid UTF-8 when it writes a string out.
nlohmann::ordered_json NameOrNull(const std::string& text) {
  return text.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(ToUtf8(text));
}

// The byte order follows a colon only when the format has one, so a plain format is its name
// alone.
nlohmann::ordered_json RawFormatText(const drivedb::FormatSpec& format) {
  std::string text(drivedb::RawFormatName(format.Format));
  if (!format.ByteOrder.empty()) text += ":" + format.ByteOrder;
  return text;
}

nlohmann::ordered_json DriveDatabaseJson(const DriveSnapshot& snapshot) {
  return {{"file", snapshot.DatabaseFile.empty() ? nlohmann::ordered_json(nullptr)
                                                 : nlohmann::ordered_json(snapshot.DatabaseFile)},
          {"version", NameOrNull(snapshot.DatabaseVersion)},
          {"warning", NameOrNull(snapshot.DatabaseWarning)},
          {"matched", snapshot.InDatabase},
          {"refused", snapshot.DatabaseRefused}};
}

}  // namespace ovix::cli
