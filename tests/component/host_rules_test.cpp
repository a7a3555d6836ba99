// The component's rules as hosts read them from OvixSmartHost.h: the report name, the device path,
// the per-slot verdicts (always those the events announced), and tracking known from state.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "OvixSmartHost.h"
#include "TestDrives.h"
#include "smart_test_support.h"

namespace {

using namespace ovix::testing;

TEST(HostRules, ReportFileNameIsTheMinuteAndTheSafeSerial) {
  const TDateTime when = EncodeDateTime(2026, 12, 16, 3, 47, 59, 0);
  struct Case {
    const char* serial;
    const char* name;
  };
  const Case cases[] = {
      {"L30F9Q2E", "20261216-0347 - L30F9Q2E.txt"},
      {"", "20261216-0347 - .txt"},
      {"../etc/x", "20261216-0347 - %2E%2E%2Fetc%2Fx.txt"},
      {"..", "20261216-0347 - %2E%2E.txt"},
      {"S\xE2\x80\xAEX\x9B", "20261216-0347 - S%E2%80%AEX%9B.txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(OvixReportFileName(c.serial, when), c.name) << c.serial;
}

TEST(HostRules, DevicePathNamesTheDriveNumber) {
  EXPECT_EQ(OvixDevicePath(0), "\\\\.\\PhysicalDrive0");
  EXPECT_EQ(OvixDevicePath(12), "\\\\.\\PhysicalDrive12");
}

class HostVerdicts : public ::testing::Test {
 protected:
  // Slots whose verdicts the events announced, read back from the host functions.
  struct Seen {
    std::vector<int> warnings;
    std::vector<int> limits;
  };
  static Seen Verdicts(const OvixSmart& smart) {
    Seen seen;
    for (int slot = -1; slot <= kOvixSmartSlotCount; ++slot) {
      if (OvixSlotBelowWarning(smart, slot)) seen.warnings.push_back(slot);
      if (OvixSlotBelowThreshold(smart, slot)) seen.limits.push_back(slot);
    }
    return seen;
  }

  PlatformDefaults defaults_;
  SimulatedDriveSet drives_;
};

// Slots 1 and 3 hold the same (ID, value, limit); the verdicts still belong to slots, not to values.
TEST_F(HostVerdicts, EachSlotHasTheVerdictOfItsOwnTests) {
  drives_.Add("0.json", DriveProfile("A", "A",
                                     {Attribute(1, 100, 50), Attribute(5, 30, 36), Attribute(9, 80, 0),
                                      Attribute(5, 30, 36), Attribute(0, 0, 0), Attribute(194, 95, 0)}));
  drives_.Use();
  OvixSmart smart(nullptr);
  EXPECT_TRUE(Verdicts(smart).warnings.empty());  // nothing evaluated yet

  std::vector<std::uint32_t> warnedIds;
  smart.SetOnSmartWarning([&](TObject*, OvixSmartValueInfo* info) { warnedIds.push_back(info->Id); });
  ASSERT_TRUE(smart.Refresh(true));
  const Seen seen = Verdicts(smart);
  EXPECT_EQ(seen.warnings, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(seen.limits, (std::vector<int>{1, 3}));
  EXPECT_EQ(warnedIds, (std::vector<std::uint32_t>{5, 9, 5}));

  smart.SetWarningLimit(0);
  ASSERT_TRUE(smart.Refresh(true));
  EXPECT_TRUE(Verdicts(smart).warnings.empty());
  EXPECT_EQ(Verdicts(smart).limits, (std::vector<int>{1, 3}));
}

TEST_F(HostVerdicts, WithoutThresholdsNoSlotIsBelowItsThreshold) {
  drives_.Add("0.json", DriveProfile("A", "A", {Attribute(5, 100, 120)}));
  drives_.Add("1.json", DriveProfile("B", "B", {Attribute(5, 50, 0)}, ", \"fail\": [\"read_thresholds\"]"));
  drives_.Use();
  OvixSmart smart(nullptr);
  ASSERT_TRUE(smart.Refresh(true));
  EXPECT_EQ(Verdicts(smart).limits, (std::vector<int>{0}));
  smart.SetCurrentDrive(1);
  ASSERT_TRUE(smart.Refresh(true));
  EXPECT_EQ(Verdicts(smart).warnings, (std::vector<int>{0}));
  EXPECT_TRUE(Verdicts(smart).limits.empty());  // the old thresholds are held, but judged nothing
}

// A drive is tracked because it is the current drive, whatever its serial says.
TEST_F(HostVerdicts, TrackingFollowsTheCurrentDriveNotTheSerialText) {
  drives_.Add("0.json", R"({"model": "A", "serial": "No drive selected", "attributes": [{"id": 5, "value": 100}]})");
  drives_.Use();
  TempDir state;
  ScopedCurrentDirectory inState(state.Path());
  {
    OvixSmart smart(nullptr);
    smart.SetAutoRead(true);
    smart.SetLogFile(true);
    EXPECT_TRUE(FileExists("No drive selected.txt"));
  }
  std::filesystem::remove(state.File("No drive selected.txt"));
  SimulatedDriveSet none;
  none.Use();
  OvixSmart smart(nullptr);
  smart.SetAutoRead(true);
  EXPECT_EQ(smart.GetSerial(), "No drive selected");
  EXPECT_FALSE(smart.LoadLastValues());
  EXPECT_FALSE(FileExists("No drive selected.txt"));
}

}  // namespace
