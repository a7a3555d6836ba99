// The ways a command block reaches an emulated disk: a SAT layer that takes PASS-THROUGH (16) and
// (12), one that takes (12) only (as many USB bridges do), and room for the bridges' own tunnels.
// A new bridge type is a new file with its decode and encode functions and one row in the table.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "SatTranslation.h"
#include "ScsiExchange.h"

namespace ovix::emulator {

struct BridgeType {
  std::string_view name;
  // The ATA command a block carries through this bridge; a refusal for a block the bridge does
  // not take (the transport then answers ILLEGAL REQUEST).
  Decoded (*decode)(std::span<const std::uint8_t> cdb, const ScsiRequest& request);
  // How the bridge reports the drive's answer.
  ScsiAnswer (*encode)(const TunnelledCommand& sent, const platform::AtaReply& reply);
};

// The bridge type of this name; nothing for a name no row has.
const BridgeType* FindBridgeType(std::string_view name);
// The type a device without one named gets: a SAT layer as libata's.
const BridgeType& DefaultBridgeType();
// Every name, separated by ", ", for messages.
std::string BridgeTypeNames();

}  // namespace ovix::emulator
