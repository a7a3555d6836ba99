// The drive database's USB bridge entries: the lookup rules on invented entries in the file's
// syntax, and every entry of the installed file resolving to a type this system knows.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>

#include "DriveDatabase.h"
#include "DriveDatabaseFile.h"
#include "UsbBridgeLookup.h"
#include "UsbBridgeType.h"

namespace ovix::drivedb {
namespace {

// Follows USB entries from database text through ParseDriveDatabase into a UsbBridgeTable, then
// asks the table for a bridge by vendor, product and release. Entry order matters, because the
// lookup walks the entries in sequence and an entry without a release ends the search.
// UsbPresetType supplies the type from an entry's last field, and a preset it can't reduce to one
// type puts the entry among the table's refusals. The last test takes the same path with the
// installed database.
constexpr const char* kEntries = R"db(
  { "USB: Disk A; JMicron", "0x152d:0x2509", "0x0100", "", "-d usbjmicron,x" },
  { "USB: Disk B; JMicron", "0x152d:0x2509", "0x0107", "", "-d sat" },
  { "USB: ; JMicron", "0x152d:0x2509", "", "", "-d usbjmicron" },
  { "USB: ; Cypress", "0x04b4:0x6830", "0x0001", "", "-d usbcypress" },
  { "USB: ; Cypress", "0x04b4:0x6830", "", "", "-d sat" },
  { "USB: ; Several", "0x04c5:0x(11bc|201d)", "", "", "-d usbsunplus" },
  { "USB: Broken; ", "0x0000:0x0001", "", "", "" },
  { "USB: Later; ", "0x04c5:0x201d", "", "", "-d sat" },
)db";

TEST(UsbBridgeLookup, FollowsTheFieldsRules) {
  const DriveDatabase database = ParseDriveDatabase(kEntries, "test");
  const UsbBridgeTable table(database);
  // The entry with an empty preset counts too: it is a known bridge without a type, not a refused
  // one.
  ASSERT_EQ(table.Size(), 8u);
  const struct {
    std::uint16_t vendor, product;
    // Empty means the release is unknown, which differs from release 0x0000.
    std::optional<std::uint16_t> bcd;
    UsbBridgeVerdict verdict;
    // For an ambiguous verdict this is the first candidate's type. Release 0x0200 of 0x152d:0x2509
    // fits neither 0x0100 nor 0x0107, so usbjmicron,x is reported from the first entry and sat
    // becomes the other type.
    const char* type;
    const char* why;
  } cases[] = {
      {0x152d, 0x2509, 0x0100, UsbBridgeVerdict::Known, "usbjmicron,x", "a matching release wins at once"},
      {0x152d, 0x2509, 0x0107, UsbBridgeVerdict::Known, "sat", "a matching release wins at once"},
      {0x152d, 0x2509, 0x0200, UsbBridgeVerdict::Ambiguous, "usbjmicron,x", "no release matches: two types"},
      {0x152d, 0x2509, std::nullopt, UsbBridgeVerdict::Ambiguous, "usbjmicron,x", "no release known"},
      {0x04b4, 0x6830, 0x0002, UsbBridgeVerdict::Ambiguous, "usbcypress", "the entry without release differs"},
      {0x04c5, 0x11bc, 0x0000, UsbBridgeVerdict::Known, "usbsunplus", "alternatives in the pattern"},
      {0x04c5, 0x201d, 0x0000, UsbBridgeVerdict::Known, "usbsunplus", "the search ends at an entry without release"},
      {0x0000, 0x0001, 0x0000, UsbBridgeVerdict::Unsupported, "", "an empty type"},
      {0x152d, 0x0578, 0x0100, UsbBridgeVerdict::Unknown, "", "no entry"},
      {0x52d0, 0x2509, 0x0100, UsbBridgeVerdict::Unknown, "", "the whole string must match"},
  };
  for (const auto& c : cases) {
    const UsbBridgeMatch match = table.LookUp(c.vendor, c.product, c.bcd);
    EXPECT_EQ(match.Verdict, c.verdict) << c.why;
    EXPECT_EQ(match.Type, c.type) << c.why;
  }
  EXPECT_EQ(table.LookUp(0x152d, 0x2509, 0x0200).OtherType, "sat");
  // Family keeps the entry's whole first field, prefix and trailing separator included.
  EXPECT_EQ(table.LookUp(0x0000, 0x0001, 0).Family, "USB: Broken; ");
}

TEST(UsbBridgeLookup, PresetsOtherThanOneTypeAreRefused) {
  EXPECT_EQ(UsbPresetType("-d sat"), "sat");
  EXPECT_EQ(UsbPresetType("  -d  usbjmicron,x "), "usbjmicron,x");
  // An empty preset gives an empty string, which the lookup reports as Unsupported; nullopt is
  // kept for presets that are refused.
  EXPECT_EQ(UsbPresetType(""), "");
  EXPECT_EQ(UsbPresetType("-v 9,minutes"), std::nullopt);
  // A valid -d is not enough: a further option after it refuses the whole preset.
  EXPECT_EQ(UsbPresetType("-d sat -F samsung"), std::nullopt);
  const DriveDatabase database =
      ParseDriveDatabase(R"({ "USB: X; ", "0x0001:0x0002", "", "", "-v 9,minutes" },)", "test");
  const UsbBridgeTable table(database);
  // The refused entry is left out of Size, so a lookup can't return it.
  EXPECT_EQ(table.Size(), 0u);
  ASSERT_EQ(table.Refused().size(), 1u);
  EXPECT_NE(table.Refused()[0].Reason.find("name no single -d type"), std::string::npos);
}

// Over the installed file: every entry's patterns and presets are read, and each type is one this
// system parses, or one of the NVMe tunnels it does not carry. The counts per type go to the log.
TEST(UsbBridgeLookup, EveryEntryOfTheInstalledDatabaseResolves) {
  const std::string path = "/usr/share/smartmontools/drivedb.h";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not installed";
  std::string text;
  std::string error;
  ASSERT_TRUE(ReadDatabaseFile(path, text, error)) << error;
  const DriveDatabase database = ParseDriveDatabase(text, path);
  const UsbBridgeTable table(database);
  // The message is evaluated only when the check fails, so front() is never called on an empty
  // list.
  EXPECT_TRUE(table.Refused().empty()) << table.Refused().front().Reason;
  EXPECT_EQ(table.Size(), database.UsbBridges.size());
  std::map<std::string, int> counts;
  for (const DriveEntry& entry : database.UsbBridges) {
    const std::string type = *UsbPresetType(entry.Presets);
    // The empty type has to be sorted out before ParseBridgeType, which is asked only about types
    // this system should carry.
    if (type.empty()) {
      ++counts["(unsupported)"];
    } else if (type.starts_with("snt")) {
      ++counts["(NVMe tunnel, not carried) " + type];
    } else {
      const platform::BridgeTypeParse parsed = platform::ParseBridgeType(type);
      // Stops the test here on an unparsed type, because the next line dereferences it.
      ASSERT_TRUE(parsed.type) << "line " << entry.Line << ": " << parsed.error;
      ++counts[platform::BridgeTypeName(*parsed.type)];
    }
  }
  int total = 0;
  for (const auto& [type, count] : counts) {
    std::cout << "drivedb USB entries of type " << type << ": " << count << '\n';
    total += count;
  }
  std::cout << "drivedb USB entries: " << total << '\n';
  // Each entry adds to exactly one count, so the logged totals must add up to the number of USB
  // entries parsed.
  EXPECT_EQ(total, static_cast<int>(database.UsbBridges.size()));
}

}  // namespace
}  // namespace ovix::drivedb
