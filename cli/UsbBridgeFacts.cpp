// The bridge, its type and what the type loses, as list, show and their JSON say them.
#include "UsbBridgeFacts.h"

#include "DriveText.h"
#include "UsbBridgeType.h"

namespace ovix::cli {
namespace {

std::string BridgeName(const platform::DriveTransport& transport) {
  return transport.ids ? "the USB bridge " + platform::UsbIdsText(*transport.ids) : std::string("the USB bridge");
}

// An empty list does not prove that the bridge carries everything: a name that does not parse, or
// a type that passes no ATA commands, gives one too. DescribeBridgeFailure covers the type "none".
std::vector<std::string> LostBy(const std::string& typeName) {
  std::vector<std::string> lost;
  const platform::BridgeTypeParse parsed = platform::ParseBridgeType(typeName);
  if (!parsed.type || !platform::PassesAtaCommands(*parsed.type)) return lost;
  const platform::AtaCarriage carriage = platform::CarriageOf(*parsed.type);
  // This test and the next overlap on purpose: a type that returns no registers gets both
  // sentences, one that returns some of them gets only the power mode sentence, and one that
  // returns all gets neither.
  if (carriage.registers == platform::RegisterReturn::None) {
    lost.push_back("SMART status from the registers is not available through this bridge: the verdict uses the "
                   "attributes only");
  }
  if (carriage.registers != platform::RegisterReturn::All) {
    lost.push_back("the power mode is not available through this bridge: it reads as unknown");
  }
  if (!carriage.extended) lost.push_back("logs needing 48-bit commands are not available through " + typeName);
  if (!carriage.multiSector) lost.push_back("logs of several pages are not available through " + typeName);
  return lost;
}

}  // namespace

// The facts hold their own copy of the transport, so they show the type as it stood at this call.
std::optional<BridgeFacts> BridgeFactsOf(drives::DriveSet& set, const std::string& id) {
  platform::DriveTransport transport = set.Backend().Transport(id);
  if (!transport.usb) return std::nullopt;
  BridgeFacts facts{transport, LostBy(transport.type)};
  return facts;
}

std::string BridgeListText(const platform::DriveTransport& transport) {
  const std::string ids = transport.ids ? platform::UsbIdsText(*transport.ids) : std::string("????:????");
  return "usb " + ids + " " + (transport.type.empty() ? std::string("?") : transport.type);
}

nlohmann::ordered_json BridgeJson(const BridgeFacts& facts) {
  const platform::DriveTransport& t = facts.Transport;
  nlohmann::ordered_json json;
  json["usb_id"] = t.ids ? nlohmann::ordered_json(platform::UsbIdsText(*t.ids)) : nlohmann::ordered_json(nullptr);
  // The key reads vendor:product:release, so the release starts at offset 10: "152d:0578:0100"
  // gives "0100". The bcdDevice test must come first, since substr throws when the key is shorter
  // than the offset.
  json["bcd_device"] = t.ids && t.ids->bcdDevice ? nlohmann::ordered_json(platform::UsbIdsKey(*t.ids).substr(10))
                                                 : nlohmann::ordered_json(nullptr);
  if (!t.idsProblem.empty()) json["ids_problem"] = ToUtf8(t.idsProblem);
  json["type"] = t.type.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(t.type);
  json["type_from"] = t.typeOrigin.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(ToUtf8(t.typeOrigin));
  // Written even when nothing is lost, then as an empty array; ids_problem above is left out when
  // there is none.
  json["not_available"] = facts.Lost;
  return json;
}

void PrintBridgeFacts(const std::optional<BridgeFacts>& facts, std::ostream& out) {
  if (!facts) return;
  const platform::DriveTransport& t = facts->Transport;
  out << "Bridge:         " << BridgeListText(t);
  if (!t.typeOrigin.empty()) out << " (" << ForDisplay(t.typeOrigin) << ")";
  out << '\n';
  for (const std::string& line : facts->Lost) out << "  " << line << '\n';
}

// An empty result makes DescribeReadFailure fall back to the failure recorded by the read itself.
std::optional<std::string> DescribeBridgeFailure(int number, const drives::DriveEntry& entry,
                                                 const platform::DriveTransport& transport) {
  if (!transport.usb) return std::nullopt;
  const std::string drive = "drive " + std::to_string(number) +
                            (entry.OsDevice.empty() ? std::string() : " (" + ForDisplayOsText(entry.OsDevice) + ")");
  // Tested before the type, so unreadable ids are given as the cause whatever the type says.
  if (!transport.ids) {
    return drive + " cannot be read: its USB bridge's ids cannot be read (" + ForDisplayOsText(transport.idsProblem) +
           ")";
  }
  // An empty type, a bridge not yet asked, also leaves here and is not reported as passing
  // nothing.
  if (transport.type != "none") return std::nullopt;
  std::string line = drive + " cannot be read: " + BridgeName(transport) + " passes no ATA commands";
  if (!transport.typeOrigin.empty()) line += " (" + ForDisplayOsText(transport.typeOrigin) + ")";
  return line;
}

}  // namespace ovix::cli
