// The table of bridge types the emulator knows.
#include "BridgeTypes.h"
#include "bridges/JmicronBridge.h"
#include "bridges/PassNothing.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace ovix::emulator {
namespace {

// Maps a bridge name to the pair of functions that unpack an ATA command from a SCSI block and
// pack the drive's reply. The SAT rows share one encoder and differ only in what they decode.
// Callers look a row up by name, or take the default.
Decoded DecodeSat16(std::span<const std::uint8_t> cdb, const ScsiRequest& request) {
  return DecodeAtaPassThrough(cdb, request);
}

// Takes the 12-byte block only: PASS-THROUGH (16) is an opcode it does not know.
Decoded DecodeSat12(std::span<const std::uint8_t> cdb, const ScsiRequest& request) {
  // The final true marks an unknown opcode, which EmulatedDisk answers with kAscInvalidOpcode
  // instead of kAscInvalidField.
  if (!cdb.empty() && cdb[0] == kAtaPassThrough16) return Decoded{std::nullopt, "PASS-THROUGH (16) is not taken", true};
  return DecodeAtaPassThrough(cdb, request);
}

// The first row is the default, so a new type goes further down.
constexpr BridgeType kBridgeTypes[] = {
    {"sat16", DecodeSat16, EncodeSatAnswer},
    {"sat12", DecodeSat12, EncodeSatAnswer},
    {"none", DecodeNothing, EncodeSatAnswer},
    {"jmicron", DecodeJmicron, EncodeJmicronAnswer},
};

}  // namespace

const BridgeType* FindBridgeType(std::string_view name) {
  const auto found = std::find_if(std::begin(kBridgeTypes), std::end(kBridgeTypes),
                                  [&](const BridgeType& type) { return type.name == name; });
  return found == std::end(kBridgeTypes) ? nullptr : found;
}

const BridgeType& DefaultBridgeType() { return kBridgeTypes[0]; }

// Gives "sat16, sat12, none, jmicron", in table order.
std::string BridgeTypeNames() {
  std::string names;
  for (const BridgeType& type : kBridgeTypes) {
    if (!names.empty()) names += ", ";
    names += type.name;
  }
  return names;
}

}  // namespace ovix::emulator
