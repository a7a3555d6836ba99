// The drive database's USB bridge entries: which type a bridge's vendor:product (and release)
// takes, that it is known to pass nothing, or that the database does not know it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DriveDatabase.h"

namespace ovix::drivedb {

enum class UsbBridgeVerdict : std::uint8_t {
  Unknown,      // no entry names the bridge
  Known,        // Type holds the type its entry names
  Unsupported,  // its entry names no type: the bridge passes no ATA command
  Ambiguous,    // entries of the same ids name different types
};

struct UsbBridgeMatch {
  UsbBridgeVerdict Verdict = UsbBridgeVerdict::Unknown;
  std::string Type;       // "sat", "usbjmicron,x", ...; for Ambiguous, the first of the two
  std::string OtherType;  // Ambiguous: the second
  std::string Family;     // the entry's "USB: DEVICE; BRIDGE" text
  int Line = 0;           // the entry's line in the file
};

// The type an entry's presets name ("-d usbjmicron,x" -> "usbjmicron,x"); empty when none; nothing
// when the presets say something else than one -d option.
std::optional<std::string> UsbPresetType(const std::string& presets);

// The USB entries of a database with their patterns read once.
class UsbBridgeTable {
 public:
  explicit UsbBridgeTable(const DriveDatabase& database);
  ~UsbBridgeTable();
  UsbBridgeTable(const UsbBridgeTable&) = delete;
  UsbBridgeTable& operator=(const UsbBridgeTable&) = delete;

  // Looks up a bridge as the field's tools do: entries in file order; an entry whose release
  // pattern matches wins at once; else the first entry of the ids is kept, and a later one of the
  // ids with another type makes the answer ambiguous; the search ends at the first entry of the
  // ids without a release pattern.
  UsbBridgeMatch LookUp(std::uint16_t vendor, std::uint16_t product, std::optional<std::uint16_t> bcdDevice) const;

  std::size_t Size() const { return entries_.size(); }
  // Entries whose patterns or presets could not be read, by line and reason.
  const std::vector<RefusedEntry>& Refused() const { return refused_; }

 private:
  struct Entry;
  std::vector<std::unique_ptr<Entry>> entries_;
  std::vector<RefusedEntry> refused_;
};

}  // namespace ovix::drivedb
