// Whole reports compared byte for byte with golden files: a component that has read nothing, and
// drives with rich data sectors and logs of three and seven errors.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "OvixSmartU.h"
#include "report_test_support.h"

namespace {

using namespace ovix::testing;

// The returned string is built before dir goes out of scope, so the file is read while its
// directory object still exists. Raw bytes are returned so that line endings take part in the
// comparison.
std::string ReportOf(OvixSmart& smart) {
  TempDir dir;
  smart.SaveReport(dir.File("report.txt"));
  return ReadFileBytes(dir.File("report.txt"));
}

// The same golden file serves the overwrite, link and pipe tests in report_file_test.cpp, so a
// change to it affects those as well.
TEST(ReportGolden, ComponentThatHasReadNothing) {
  OvixSmart smart(nullptr);
  ASSERT_EQ(smart.GetDriveCount(), 0);
  EXPECT_TRUE(SameBytes(ReportOf(smart), ReadFileBytes(FixturePath("reports/never_read.txt"))));
}

TEST(ReportGolden, DrivesWithLoggedErrors) {
  const struct {
    const char* Profile;
    const char* Golden;
  } kCases[] = {
      {"reports/three_errors.json", "reports/three_errors.txt"},
      {"reports/seven_errors.json", "reports/seven_errors.txt"},
  };
  for (const auto& c : kCases) {
    // Each case gets a component of its own, so nothing read from one profile can carry over into
    // the next report.
    ComponentOnProfiles drive({ReadFileBytes(FixturePath(c.Profile))});
    ASSERT_EQ(drive.Smart().GetCurrentDrive(), 0) << c.Profile;
    EXPECT_TRUE(SameBytes(ReportOf(drive.Smart()), ReadFileBytes(FixturePath(c.Golden)))) << c.Golden;
  }
}

// A data sector given whole: a revision word of FFFF, every raw bit set, values of every width.
TEST(ReportGolden, SignedRevisionAndFullRawFromAWholeSector) {
  OvixSmartReport data{};
  data.Revision = -1;
  // The initializers give ID, flags, value, worst and six raw bytes. Flags 0x0033 print as
  // Pre-fail and 0x0000 as Old age. The raw number takes the first four bytes, lowest first, so
  // {1, 0, 0, 0, 5, 6} prints 1. The entry with ID 0 yields no row.
  const OvixSmartValue values[] = {
      {5, 0x0033, 1, 2, {0xFF, 0xFF, 0xFF, 0xFF, 0x12, 0x34}, 0},
      {0, 0x0033, 9, 9, {1, 0, 0, 0, 0, 0}, 0},
      {255, 0x0000, 255, 10, {1, 0, 0, 0, 5, 6}, 0},
  };
  // Only the first three slots are overwritten; the others stay zero from the initialization above
  // and so print no rows.
  std::memcpy(data.Values, values, sizeof values);
  data.OfflineStatus = 0x81;
  // The high four bits give the self-test result and the low four the remaining time in tens of
  // percent: 0xF3 means in progress with 30% left.
  data.SelfTestStatus = 0xF3;
  data.OfflineTime = 0xFFFF;
  data.OfflineCapability = 0x80;
  // With the two lowest bits clear, no explanatory line follows the capability value in the
  // report, although the other bits are set. The same holds for 0xFE below, whose lowest bit is
  // clear.
  data.SmartCapability = 0xFFFC;
  data.ErrorLogCapability = 0xFE;
  data.ShortPollTime = 255;
  data.ExtendedPollTime = 0;
  OvixSmartLimits limits{};
  // Thresholds are matched by slot, not by ID: the IDs here stay zero, yet 100 reaches attribute 5
  // in slot 0 and 7 reaches attribute 255 in slot 2. Skipping the empty slot 1 must not shift
  // them.
  limits.Thresholds[0].Threshold = 100;
  limits.Thresholds[2].Threshold = 7;

  // The profile names no error log, which is why the expected report ends with version 0 and no
  // errors.
  ComponentOnProfiles drive({"{\"model\": \"M\", \"serial\": \"S\", \"firmware\": \"F\", \"data_sector\": \"" +
                             HexSector(&data) + "\", \"threshold_sector\": \"" + HexSector(&limits) + "\"}"});
  const std::string expected = CrLfText({
      "=== START OF INFORMATION SECTION ===",
      "Device Model:     M",
      "Serial Number:    S",
      "Firmware Version: F",
      "",
      "=== START OF READ SMART DATA SECTION ===",
      "General SMART Values:",
      "Off-line data collection status: (0x81)",
      "\tReserved or Vendor specific.",
      "Self-test execution status:      (0xF3)",
      "\tTime remaining for current selftest: 30%",
      "\tSelf-test routine in progress.",
      "Total time to complete off-line data collection: \t\t (65535) seconds.",
      "Offline data collection capabilities: \t\t\t (0x80)",
      "\tSuspend Offline collection upon new command.",
      "SMART capabilities:            (0xFFFC)",
      "Error logging capability:        (0xFE)",
      "Short self-test routine recommended polling time: \t (255) minutes.",
      "Extended self-test routine recommended polling time: \t (0) minutes.",
      "",
      "SMART Attributes Data Structure revision number: -1",
      "Vendor Specific SMART Attributes with Thresholds:",
      "ID# ATTRIBUTE_NAME                              VALUE WORST THRESH TYPE     RAW_VALUE",
      "  5 Reallocated Sector Count" + std::string(19, ' ') + "     1     2    100 Pre-fail 4294967295",
      "255 " + std::string(43, ' ') + "   255    10      7 Old age  1",
      "",
      "SMART Error Log Version: 0",
      "No Errors Logged",
      "",
  });
  EXPECT_TRUE(SameBytes(ReportOf(drive.Smart()), expected));
}

}  // namespace
