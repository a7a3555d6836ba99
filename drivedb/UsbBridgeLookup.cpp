// Matches a USB bridge's ids against the database's "USB:" entries.
#include "UsbBridgeLookup.h"

#include <cstdio>

#include "ModelPattern.h"

namespace ovix::drivedb {

// Resolves a USB bridge's ids to a device type by matching them, written as text, against patterns
// read once. The constructor puts each USB entry of the database either into entries_, in file
// order, or into refused_ with its line and a reason. LookUp walks entries_ and depends on that
// order, since it may stop at the first fitting entry.
struct UsbBridgeTable::Entry {
  std::string family;
  std::string type;
  int line = 0;
  std::unique_ptr<ModelPattern> ids;
  std::unique_ptr<ModelPattern> release;  // null: any release
};

namespace {

// Zero padding gives a fixed width: 5 becomes "0x0005", six characters and the terminator.
std::string HexText(std::uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04x", value);
  return text;
}

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::optional<std::string> UsbPresetType(const std::string& presets) {
  const std::string text = Trimmed(presets);
  if (text.empty()) return std::string();
  // Trimming has already removed a trailing blank, so "-d" with no type fails here.
  if (!text.starts_with("-d ")) return std::nullopt;
  const std::string type = Trimmed(text.substr(3));
  // A blank inside means more options follow: "-d sat -v 9,minutes" gives nothing.
  if (type.empty() || type.find_first_of(" \t") != std::string::npos) return std::nullopt;
  return type;
}

UsbBridgeTable::UsbBridgeTable(const DriveDatabase& database) {
  for (const DriveEntry& source : database.UsbBridges) {
    auto entry = std::make_unique<Entry>();
    entry->family = source.Family;
    entry->line = source.Line;
    const std::optional<std::string> type = UsbPresetType(source.Presets);
    entry->ids = std::make_unique<ModelPattern>(source.ModelRegex);
    if (!source.FirmwareRegex.empty()) entry->release = std::make_unique<ModelPattern>(source.FirmwareRegex);
    // An empty type is still a value, so an entry without presets is kept and later answers
    // Unsupported.
    if (!type) {
      refused_.push_back({source.Line, "presets \"" + source.Presets + "\" name no single -d type"});
    } else if (!entry->ids->Valid() || (entry->release && !entry->release->Valid())) {
      refused_.push_back({source.Line, "pattern: " + (entry->ids->Valid() ? entry->release->Error() : entry->ids->Error())});
    } else {
      entry->type = *type;
      entries_.push_back(std::move(entry));
    }
  }
}

// Defined here because destroying entries_ needs the complete Entry.
UsbBridgeTable::~UsbBridgeTable() = default;

UsbBridgeMatch UsbBridgeTable::LookUp(std::uint16_t vendor, std::uint16_t product,
                                      std::optional<std::uint16_t> bcdDevice) const {
  const std::string ids = HexText(vendor) + ":" + HexText(product);
  const std::string release = bcdDevice ? HexText(*bcdDevice) : std::string();
  const auto matchOf = [](const Entry& entry) {
    return UsbBridgeMatch{entry.type.empty() ? UsbBridgeVerdict::Unsupported : UsbBridgeVerdict::Known, entry.type,
                          {}, entry.family, entry.line};
  };
  std::optional<UsbBridgeMatch> kept;
  for (const auto& entry : entries_) {
    if (!entry->ids->Matches(ids)) continue;
    // Without bcdDevice no release pattern can win, and the entry is only a candidate for kept.
    if (entry->release && bcdDevice && entry->release->Matches(release)) return matchOf(*entry);
    if (!kept) {
      kept = matchOf(*entry);
    } else if (kept->Type != entry->type) {
      // With "sat" for release 0x0100 followed by "usbjmicron" for any release, 0x0100 returns
      // "sat" above, while 0x0200 keeps "sat" and ends here as Ambiguous.
      kept->Verdict = UsbBridgeVerdict::Ambiguous;
      kept->OtherType = entry->type;
      return *kept;
    }
    if (!entry->release) break;
  }
  return kept.value_or(UsbBridgeMatch{});
}

}  // namespace ovix::drivedb
