// Finds a drive's entry (first match wins) and merges its presets over DEFAULT.
#include "DriveDatabase.h"
#include "ModelPattern.h"

namespace ovix::drivedb {

namespace {

// Builds what is known of a drive in two layers: the default presets fill a table indexed by
// attribute id, then those of the first matching entry are laid over them. Both layers are
// filtered by drive kind, where Any on either side lets a preset through. A drive without a
// matching entry still gets the defaults, with a null Entry.
bool Applies(const AttributePreset& preset, DriveKind kind) {
  return kind == DriveKind::Any || preset.Kind == DriveKind::Any || preset.Kind == kind;
}

void Apply(const std::vector<AttributePreset>& presets, DriveKind kind,
           std::array<std::optional<AttributePreset>, 256>& attributes) {
  for (const AttributePreset& preset : presets) {
    if (!Applies(preset, kind)) continue;
    std::optional<AttributePreset>& slot = attributes[preset.Id];
    // Copied before the slot is overwritten: a default named X followed by a nameless preset for
    // the same id ends with the new format and the name X.
    const std::string previousName = slot ? slot->Name : std::string();
    slot = preset;
    // A preset without a name changes the format only.
    if (slot->Name.empty()) slot->Name = previousName;
  }
}

}  // namespace

const DriveEntry* MatchEntry(const DriveDatabase& database, std::string_view model, std::string_view firmware) {
  for (const DriveEntry& entry : database.Drives) {
    if (!entry.Pattern || !entry.Pattern->Matches(model)) continue;
    // An entry without a firmware pattern fits every firmware. A mismatch moves on to later
    // entries rather than ending the search.
    if (entry.FirmwarePattern && !entry.FirmwarePattern->Matches(firmware)) continue;
    return &entry;
  }
  return nullptr;
}

DriveKnowledge LookUpDrive(const DriveDatabase& database, std::string_view model, std::string_view firmware,
                           DriveKind kind) {
  DriveKnowledge knowledge;
  const std::vector<AttributePreset>& defaults =
      database.Defaults.empty() ? BuiltinDriveDatabase().Defaults : database.Defaults;
  Apply(defaults, kind, knowledge.Attributes);
  knowledge.Entry = MatchEntry(database, model, firmware);
  if (knowledge.Entry != nullptr) Apply(knowledge.Entry->Attributes, kind, knowledge.Attributes);
  return knowledge;
}

std::string DriveKnowledge::NameOf(std::uint8_t id) const {
  return Attributes[id] ? Attributes[id]->Name : std::string();
}

FormatSpec DriveKnowledge::FormatOf(std::uint8_t id) const {
  return Attributes[id] ? Attributes[id]->Format : FormatSpec{};
}

}  // namespace ovix::drivedb
