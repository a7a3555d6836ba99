// What the tool says of a disk behind a USB bridge: the bridge and the type in use in list, show
// and JSON, what the type cannot carry, and why a disk behind a bridge that passes nothing is not
// read.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "DeviceBackend.h"
#include "DriveSet.h"

namespace ovix::cli {

struct BridgeFacts {
  platform::DriveTransport Transport;
  std::vector<std::string> Lost;  // one sentence per thing the type cannot carry
};

// The facts of a listed drive behind a USB bridge; nothing for any other.
std::optional<BridgeFacts> BridgeFactsOf(drives::DriveSet& set, const std::string& id);

// "usb 152d:0578 sat" (the type "?" until the bridge is first asked, "none" when it passes nothing).
std::string BridgeListText(const platform::DriveTransport& transport);
// The same as list's JSON fields.
nlohmann::ordered_json BridgeJson(const BridgeFacts& facts);
// show's lines: "Bridge:" and what is lost, indented.
void PrintBridgeFacts(const std::optional<BridgeFacts>& facts, std::ostream& out);

// Why a drive behind a bridge that passes no ATA command cannot be read, in one line ("drive 1
// (/dev/sdb) cannot be read: the USB bridge 46f4:0001 passes no ATA commands ..."); nothing when
// the drive is not behind such a bridge.
std::optional<std::string> DescribeBridgeFailure(int number, const drives::DriveEntry& entry,
                                                 const platform::DriveTransport& transport);

}  // namespace ovix::cli
