// Builds a DriveDatabase from drivedb.h text: the VERSION, DEFAULT and USB entries apart, every
// other entry checked (five fields, a model pattern that compiles, presets that parse) or refused
// by its line.
#include "DatabaseText.h"
#include "DriveDatabase.h"
#include "ModelPattern.h"

namespace ovix::drivedb {

namespace {

constexpr std::string_view kVersionPrefix = "VERSION: ";
constexpr std::string_view kUsbPrefix = "USB:";
constexpr std::size_t kFieldCount = 5;

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

void Refuse(DriveDatabase& database, int line, std::string reason) {
  database.Refused.push_back(RefusedEntry{line, std::move(reason)});
}

// A pattern as a refusal quotes it: a long one only by its start, so that one note stays one line.
std::string Quoted(const std::string& pattern) {
  constexpr std::size_t kLongestQuoted = 80;
  // Appended rather than "..." + text: GCC 12's optimiser warns wrongly on the latter (bug 105329).
  std::string quoted(1, '"');
  quoted.append(pattern, 0, kLongestQuoted).push_back('"');
  if (pattern.size() > kLongestQuoted) quoted.append("... (").append(std::to_string(pattern.size())).append(" bytes)");
  return quoted;
}

// Reads an entry's patterns; false with `reason` set when one is malformed or too costly.
bool CompilePatterns(DriveEntry& entry, std::string& reason) {
  entry.Pattern = std::make_shared<ModelPattern>(entry.ModelRegex);
  if (!entry.Pattern->Valid()) {
    reason = "model pattern " + Quoted(entry.ModelRegex) + ": " + entry.Pattern->Error();
    return false;
  }
  if (!entry.FirmwareRegex.empty()) {
    entry.FirmwarePattern = std::make_shared<ModelPattern>(entry.FirmwareRegex);
    if (!entry.FirmwarePattern->Valid()) {
      reason = "firmware pattern " + Quoted(entry.FirmwareRegex) + ": " + entry.FirmwarePattern->Error();
      return false;
    }
  }
  return true;
}

}  // namespace

DriveDatabase ParseDriveDatabase(std::string_view text, const std::string& source) {
  DriveDatabase database;
  database.Source = source;
  bool haveDefault = false;
  for (RawEntry& raw : SplitEntries(text)) {
    if (!raw.Error.empty()) {
      Refuse(database, raw.Line, raw.Error);
      continue;
    }
    if (raw.Fields.size() != kFieldCount) {
      Refuse(database, raw.Line, "expected 5 fields, found " + std::to_string(raw.Fields.size()));
      continue;
    }
    DriveEntry entry;
    entry.Line = raw.Line;
    entry.Span = TextSpan{raw.Offset, raw.Length};
    entry.Family = std::move(raw.Fields[0]);
    entry.ModelRegex = std::move(raw.Fields[1]);
    entry.FirmwareRegex = std::move(raw.Fields[2]);
    entry.Warning = std::move(raw.Fields[3]);
    entry.Presets = std::move(raw.Fields[4]);
    if (StartsWith(entry.Family, kVersionPrefix)) {
      if (database.Version.empty()) database.Version = entry.Family.substr(kVersionPrefix.size());
      continue;
    }
    if (StartsWith(entry.Family, kUsbPrefix)) {
      database.UsbBridges.push_back(std::move(entry));
      continue;
    }
    // An entry whose family starts with '$' is switched off in the database itself.
    if (StartsWith(entry.Family, "$")) continue;
    std::string reason;
    const std::optional<ParsedPresets> presets = ParsePresets(entry.Presets, reason);
    if (!presets) {
      Refuse(database, entry.Line, reason);
      continue;
    }
    if (entry.Family == "DEFAULT") {
      if (haveDefault) {
        Refuse(database, entry.Line, "a second DEFAULT entry");
        continue;
      }
      haveDefault = true;
      database.Defaults = presets->Attributes;
      database.DefaultSpan = entry.Span;
      continue;
    }
    if (entry.ModelRegex.empty()) {
      Refuse(database, entry.Line, "empty model pattern");
      continue;
    }
    if (!CompilePatterns(entry, reason)) {
      Refuse(database, entry.Line, reason);
      continue;
    }
    entry.Attributes = presets->Attributes;
    entry.FirmwareBugs = presets->FirmwareBugs;
    database.Drives.push_back(std::move(entry));
  }
  if (database.Drives.empty() && database.Defaults.empty() && database.Refused.empty()) {
    Refuse(database, 1, "no entry found");
  }
  return database;
}

}  // namespace ovix::drivedb
