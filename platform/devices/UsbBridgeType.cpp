// Parses and names USB bridge types, and says what each carries: a table per family.
#include "UsbBridgeType.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>

namespace ovix::platform {
namespace {

// Checked before the text is split, which bounds the number of parts.
constexpr std::size_t kMaxTypeLength = 64;

// The name serves both ways: ParseBridgeType looks it up and BridgeTypeName writes it.
struct FamilyRow {
  BridgeFamily family;
  std::string_view name;
  AtaCarriage carriage;
};

// Tunnels move one sector per command by PIO; JMicron hands back the SMART status as data and no
// other register; Cypress, Sunplus and Prolific read the registers back with a second command.
constexpr AtaCarriage kTunnel28{true, false, false, true, false, RegisterReturn::All};
constexpr AtaCarriage kTunnel48{true, true, false, true, false, RegisterReturn::All};
// CarriageOf overwrites `extended` from the type's own x option, so this row's value for it is not
// what callers see.
constexpr AtaCarriage kJmicron{true, false, false, true, false, RegisterReturn::SmartStatusOnly};
constexpr AtaCarriage kNothing{false, false, false, false, false, RegisterReturn::None};

// Each family that can reach RowOf needs a row here, since RowOf dereferences its match without a
// check. The carriage in the sat row is not consulted: CarriageOf answers for sat before it looks
// at the table.
constexpr FamilyRow kFamilies[] = {
    {BridgeFamily::Sat, "sat", kCarriesEverything},  {BridgeFamily::Jmicron, "jmicron", kJmicron},
    {BridgeFamily::Cypress, "cypress", kTunnel28},   {BridgeFamily::Sunplus, "sunplus", kTunnel48},
    {BridgeFamily::Prolific, "prolific", kTunnel28}, {BridgeFamily::None, "none", kNothing},
};

const FamilyRow& RowOf(BridgeFamily family) {
  return *std::find_if(std::begin(kFamilies), std::end(kFamilies),
                       [&](const FamilyRow& row) { return row.family == family; });
}

// Keeps empty pieces, so "jmicron," gives "jmicron" and "", and the empty option is then refused.
// There is at least one part even for empty text, which makes front() valid in ParseBridgeType.
// The parts are views into `text` and must not outlive it.
std::vector<std::string_view> Split(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    parts.push_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) return parts;
    start = comma + 1;
  }
}

// Returns -1 for a character that is no hex digit, so callers test the sign before they use the
// value.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Outside text shown in an error: printable ASCII kept, the rest as '?', and cut short.
std::string Quoted(std::string_view text) {
  constexpr std::size_t kShown = 24;
  std::string shown;
  for (char c : text.substr(0, kShown)) shown += (c >= 0x20 && c < 0x7F) ? c : '?';
  if (text.size() > kShown) shown += "...";
  return "\"" + shown + "\"";
}

// Puts every refusal of a type into one form: no type, and a message that quotes the whole text
// given, not just the option at fault.
BridgeTypeParse Refused(std::string_view text, const std::string& why) {
  return BridgeTypeParse{std::nullopt, "unknown device type " + Quoted(text) + ": " + why};
}

// The options after "jmicron": p, x and one port, each at most once.
std::optional<std::string> ReadJmicronOption(std::string_view option, BridgeType& type) {
  // Each branch also asks that its option is still unset, so a repeat falls through to the
  // refusal. With "0,1" the second port is refused as well, because the port is already held.
  if (option == "p" && !type.jmicronCheckWord) {
    type.jmicronCheckWord = true;
  } else if (option == "x" && !type.jmicronExtended) {
    type.jmicronExtended = true;
  } else if ((option == "0" || option == "1") && !type.jmicronPort) {
    type.jmicronPort = static_cast<std::uint8_t>(option[0] - '0');
  } else {
    return "jmicron takes p, x and a port 0 or 1, each once";
  }
  return std::nullopt;
}

std::optional<std::string> ReadCypressSignature(std::string_view option, BridgeType& type) {
  // The size test comes first and guards the indexing after it. Exactly two digits in either case
  // are accepted, but the x must be lower case.
  if (option.size() != 4 || !option.starts_with("0x") || HexValue(option[2]) < 0 || HexValue(option[3]) < 0) {
    return "cypress takes an operation code as 0xNN";
  }
  // "0x24" gives 2 * 16 + 4 = 36.
  type.cypressSignature = static_cast<std::uint8_t>(HexValue(option[2]) * 16 + HexValue(option[3]));
  return std::nullopt;
}

}  // namespace

// Splits at the commas, finds the family by the first part and lets that family judge the
// remaining parts. Matching is case-sensitive. The result holds either a type or an error, and a
// type half filled when a problem turns up is dropped.
BridgeTypeParse ParseBridgeType(std::string_view text) {
  if (text.empty()) return Refused(text, "it is empty");
  if (text.size() > kMaxTypeLength) return Refused(text, "it is too long");
  std::vector<std::string_view> parts = Split(text);
  std::string_view family = parts.front();
  // An optional "usb" in front is dropped, so "usbjmicron" means "jmicron". Plain "usb" is left
  // whole and then fails the lookup.
  if (family.starts_with("usb") && family != "usb") family.remove_prefix(3);
  const auto row = std::find_if(std::begin(kFamilies), std::end(kFamilies),
                                [&](const FamilyRow& r) { return r.name == family; });
  if (row == std::end(kFamilies)) {
    return Refused(text, "the types are sat, sat,12, jmicron, cypress, sunplus, prolific and none");
  }
  BridgeType type;
  type.family = row->family;
  const std::vector<std::string_view> options(parts.begin() + 1, parts.end());
  std::optional<std::string> problem;
  switch (type.family) {
    case BridgeFamily::Sat:
      // "sat,16" is accepted and gives the same type as plain "sat".
      if (options.size() > 1 || (options.size() == 1 && options[0] != "12" && options[0] != "16")) {
        problem = "sat takes 12 or 16";
      }
      type.sat12 = options.size() == 1 && options[0] == "12";
      break;
    case BridgeFamily::Jmicron:
      for (std::string_view option : options) {
        // A good option returns nullopt, which would erase an earlier problem if the loop kept
        // assigning. The test keeps the first problem and skips the options after it.
        if (!problem) problem = ReadJmicronOption(option, type);
      }
      break;
    case BridgeFamily::Cypress:
      if (options.size() > 1) problem = "cypress takes one operation code";
      if (options.size() == 1) problem = ReadCypressSignature(options[0], type);
      break;
    default:
      if (!options.empty()) problem = std::string(row->name) + " takes no options";
  }
  if (problem) return Refused(text, *problem);
  return BridgeTypeParse{type, {}};
}

// Writes one canonical spelling, whatever the order of the input: "usbjmicron,1,p" comes back as
// "jmicron,p,1", and "sat,16" as "sat". ParseBridgeType reads the result back to an equal type.
std::string BridgeTypeName(const BridgeType& type) {
  std::string name(RowOf(type.family).name);
  if (type.family == BridgeFamily::Sat && type.sat12) name += ",12";
  if (type.family == BridgeFamily::Jmicron) {
    if (type.jmicronCheckWord) name += ",p";
    if (type.jmicronExtended) name += ",x";
    // Appended in two steps: GCC 12's optimiser warns wrongly on "," + std::string (bug 105329).
    if (type.jmicronPort) name.append(",").append(std::to_string(*type.jmicronPort));
  }
  // The default signature is left out, so "cypress" and "cypress" with that code spelled out share
  // one name.
  if (type.family == BridgeFamily::Cypress && type.cypressSignature != BridgeType{}.cypressSignature) {
    char hex[8];
    std::snprintf(hex, sizeof hex, ",0x%02x", type.cypressSignature);
    name += hex;
  }
  return name;
}

// What a bridge can carry depends on its options as well as its family: sat,12 drops to 28-bit
// commands, and jmicron carries extended ones just with x. The other families take their table row
// unchanged.
AtaCarriage CarriageOf(const BridgeType& type) {
  if (type.family == BridgeFamily::Sat) return type.sat12 ? kCarries28BitOnly : kCarriesEverything;
  AtaCarriage carriage = RowOf(type.family).carriage;
  if (type.family == BridgeFamily::Jmicron) carriage.extended = type.jmicronExtended;
  return carriage;
}

// Takes exactly four hex digits in either case, with at most one newline after them. "12ab\n"
// gives 0x12AB; "12a" and "0x12" are refused. `name` serves just to say in the error which id was
// wrong.
UsbIdParse ParseUsbId(std::string_view name, std::string_view text) {
  constexpr std::size_t kDigits = 4;
  std::string_view digits = text;
  if (digits.ends_with('\n')) digits.remove_suffix(1);
  const bool hex = digits.size() == kDigits &&
                   std::all_of(digits.begin(), digits.end(), [](char c) { return HexValue(c) >= 0; });
  if (!hex) return UsbIdParse{std::nullopt, std::string(name) + " is not four hex digits: " + Quoted(text)};
  std::uint16_t value = 0;
  // For "12ab" the value runs 1, 18, 298, 4779. Four digits fill 16 bits exactly, so the cast
  // loses nothing.
  for (char c : digits) value = static_cast<std::uint16_t>(value * 16 + HexValue(c));
  return UsbIdParse{value, {}};
}

// Lower case and padded with zeros, so vendor 0x4B with product 1 reads "004b:0001".
std::string UsbIdsText(const UsbBridgeIds& ids) {
  char text[16];
  std::snprintf(text, sizeof text, "%04x:%04x", ids.vendor, ids.product);
  return text;
}

// Appends the device release when it is known. The same bridge therefore has a longer key with a
// release than without one, and the two do not compare equal.
std::string UsbIdsKey(const UsbBridgeIds& ids) {
  std::string key = UsbIdsText(ids);
  if (ids.bcdDevice) {
    char release[8];
    std::snprintf(release, sizeof release, ":%04x", *ids.bcdDevice);
    key += release;
  }
  return key;
}

}  // namespace ovix::platform
