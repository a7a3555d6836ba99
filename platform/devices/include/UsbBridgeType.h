// The ways a USB bridge carries ATA commands (SAT, or a bridge family's own tunnel), the type
// strings people and the drive database name them by, and what each one carries to the drive.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "DeviceBackend.h"

namespace ovix::platform {

enum class BridgeFamily : std::uint8_t { Sat, Jmicron, Cypress, Sunplus, Prolific, None };

struct BridgeType {
  BridgeFamily family = BridgeFamily::Sat;
  bool sat12 = false;              // sat,12: ATA PASS-THROUGH (12) only
  bool jmicronCheckWord = false;   // jmicron,p: the two-byte tail newer Prolific firmware wants
  bool jmicronExtended = false;    // jmicron,x: 48-bit commands whose high bytes are all zero
  std::optional<std::uint8_t> jmicronPort;  // jmicron,0 / jmicron,1; absent: asked of the bridge
  std::uint8_t cypressSignature = 0x24;     // cypress,0xNN: the operation code of the tunnel
  bool operator==(const BridgeType&) const = default;
};

struct BridgeTypeParse {
  std::optional<BridgeType> type;
  std::string error;  // why the text names no type, when it does not
};

// "sat", "sat,16", "sat,12", "jmicron[,p][,x][,0|1]", "cypress[,0xNN]", "sunplus", "prolific",
// "none"; the drive database's "usb" prefixes ("usbjmicron,x") name the same types.
BridgeTypeParse ParseBridgeType(std::string_view text);
// The canonical string of a type ("jmicron,x,1").
std::string BridgeTypeName(const BridgeType& type);
// What a type carries to the drive.
AtaCarriage CarriageOf(const BridgeType& type);
constexpr bool PassesAtaCommands(const BridgeType& type) { return type.family != BridgeFamily::None; }
// The type of a bridge that passes no ATA command.
inline BridgeType NoBridgeType() {
  BridgeType type;
  type.family = BridgeFamily::None;
  return type;
}

struct UsbIdParse {
  std::optional<std::uint16_t> value;
  std::string error;  // "idVendor is not four hex digits: \"zz\""
};
// One of the ids the system reports for a USB device: exactly four hex digits, with the one
// newline a sysfs attribute ends in. `name` ("idVendor") is for the error.
UsbIdParse ParseUsbId(std::string_view name, std::string_view text);
// "152d:0578", the bridge's ids as people write them.
std::string UsbIdsText(const UsbBridgeIds& ids);
// "152d:0578:0100" (or "152d:0578" without a release), the key a probe's answer is kept under.
std::string UsbIdsKey(const UsbBridgeIds& ids);

}  // namespace ovix::platform
