// The field's drive database (smartmontools' drivedb.h), read at run time: per model family the
// model and firmware patterns, a warning, and the attribute presets (`-v`) and firmware-bug flags
// (`-F`). This layer takes model and firmware strings and attribute bytes; it knows nothing of how
// a drive is read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "RawFormat.h"

namespace ovix::drivedb {

// Which drives a preset is meant for (the `,HDD` / `,SSD` suffix).
enum class DriveKind { Any, Hdd, Ssd };

// One `-v ID,FORMAT[:BYTEORDER][,NAME[,HDD|SSD]]`.
struct AttributePreset {
  std::uint8_t Id = 0;
  FormatSpec Format;
  std::string Name;  // empty: the preset keeps the name it had
  DriveKind Kind = DriveKind::Any;
};

class ModelPattern;

// Where an entry stands in the file's text: from its '{' to its '}'.
struct TextSpan {
  std::size_t Offset = 0;
  std::size_t Length = 0;
};

// One entry of the database.
struct DriveEntry {
  int Line = 0;  // where it starts in the file
  TextSpan Span;
  std::string Family;
  std::string ModelRegex;
  std::string FirmwareRegex;  // empty: any firmware
  std::string Warning;
  std::string Presets;  // as written
  std::vector<AttributePreset> Attributes;
  std::vector<std::string> FirmwareBugs;  // the `-F` flags
  std::shared_ptr<const ModelPattern> Pattern;          // ModelRegex compiled
  std::shared_ptr<const ModelPattern> FirmwarePattern;  // FirmwareRegex compiled; null when empty
};

// An entry the parser refused, and why.
struct RefusedEntry {
  int Line = 0;
  std::string Reason;
};

struct DriveDatabase {
  std::string Source;   // the file read, or "built-in"
  bool BuiltIn = false;  // our own table, not a file
  std::string Version;  // the "VERSION: …" entry's text after "VERSION: "; empty when it has none
  std::vector<AttributePreset> Defaults;  // the "DEFAULT" entry
  TextSpan DefaultSpan;                   // where it stands; empty without one
  std::vector<DriveEntry> Drives;         // in file order: the first match wins
  std::vector<DriveEntry> UsbBridges;     // "USB: …" entries, kept for bridge support
  std::vector<RefusedEntry> Refused;
};

// Reads drivedb.h text. Malformed entries are refused by line and the rest kept; text that holds no
// entry at all gives an empty database with one refusal naming line 1.
DriveDatabase ParseDriveDatabase(std::string_view text, const std::string& source);

// Our own table of the standard attributes' names and formats, used when no file is found.
const DriveDatabase& BuiltinDriveDatabase();

// Parses one presets string ("-v 9,minutes -F samsung3"); nullopt with `error` set when malformed.
struct ParsedPresets {
  std::vector<AttributePreset> Attributes;
  std::vector<std::string> FirmwareBugs;
};
std::optional<ParsedPresets> ParsePresets(std::string_view presets, std::string& error);

// What the database knows about one drive.
struct DriveKnowledge {
  const DriveEntry* Entry = nullptr;  // the matched entry; null when none matched
  std::array<std::optional<AttributePreset>, 256> Attributes{};  // by ID: the entry's, else DEFAULT's
  std::string Family() const { return Entry != nullptr ? Entry->Family : std::string(); }
  // The name for `id`; empty when neither the entry nor DEFAULT names it.
  std::string NameOf(std::uint8_t id) const;
  // The format for `id` (raw48 when neither gives one).
  FormatSpec FormatOf(std::uint8_t id) const;
};

// Matches the model and firmware against the entries (whole-string POSIX extended regexes, first
// match wins) and merges the presets over DEFAULT. `kind` leaves out presets meant for the other
// kind of drive; Any keeps them all. `database` must outlive the result.
DriveKnowledge LookUpDrive(const DriveDatabase& database, std::string_view model, std::string_view firmware,
                           DriveKind kind = DriveKind::Any);

// The entry whose patterns match; null when none does.
const DriveEntry* MatchEntry(const DriveDatabase& database, std::string_view model, std::string_view firmware);

// The format our built-in table gives `id` (what the health rules read a counter with when the
// caller has no database): raw16(raw16) for 5 and 196, raw24(raw8) for 9, … raw48 otherwise.
FormatSpec BuiltinFormatOf(std::uint8_t id);

}  // namespace ovix::drivedb
