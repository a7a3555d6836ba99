// The component's life cycle and properties: construction, choosing the current drive,
// switching automatic reading on, Loaded, temperature, and the properties that discard writes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "OvixSmartU.h"
#include "TestDrives.h"
#include "smart_test_support.h"

namespace ovix::testing {
namespace {

// The pointer must lead to at least 512 readable bytes, because the comparison covers a whole
// sector whatever type the caller passes.
bool AllZero(const void* sector) {
  static const unsigned char kZeros[512] = {};
  return std::memcmp(sector, kZeros, 512) == 0;
}

// A test must set up its drives before it constructs a component, because the constructor already
// searches for drives and chooses one.
class Lifecycle : public ::testing::Test {
 protected:
  // Three drives: two with error logging (3 errors logged on the first), one without.
  void UseThreeDrives() {
    // The third number given to Attribute acts as the threshold and the fourth as the raw value,
    // so this drive reports a raw 0x28, which is 40 degrees. The extra text is pasted into the
    // profile's JSON and therefore begins with a comma.
    drives_.Add("0.json", DriveProfile("ALPHA", "A1", {Attribute(194, 100, 0, 0x28)},
                                       ", \"error_log_capability\": 1, \"error_log\": {\"version\": 1, "
                                       "\"error_count\": 3, \"entries\": []}"));
    drives_.Add("1.json", DriveProfile("BETA", "B2", {Attribute(5, 100)}, ", \"error_log_capability\": 1"));
    drives_.Add("2.json", DriveProfile("GAMMA", "G3", {Attribute(9, 100)}, ", \"error_log_capability\": 0"));
    drives_.Use();
  }

  PlatformDefaults defaults_;
  SimulatedDriveSet drives_;
};

TEST_F(Lifecycle, ConstructionDiscoversAndChoosesButReadsNothing) {
  UseThreeDrives();
  OvixSmart smart(nullptr);
  EXPECT_EQ(RequestNames(), (std::vector<std::string>{"IDENTIFY", "IDENTIFY", "IDENTIFY"}));
  // Four opens for three drives: numbers 0 to 2 open and answer IDENTIFY, then number 3 does not
  // open. That ends the search and adds no request to the log.
  EXPECT_EQ(platform::OpenAttempts(), 4);
  EXPECT_EQ(platform::OpenDeviceCount(), 0);
  EXPECT_EQ(smart.GetDriveCount(), 3);
  EXPECT_EQ(smart.GetCurrentDrive(), 0);
  EXPECT_FALSE(smart.GetAutoRead());
  EXPECT_EQ(smart.GetWarningLimit(), 90);
  EXPECT_FALSE(smart.GetLogFile());
  EXPECT_FALSE(smart.GetDataValid());
  EXPECT_FALSE(smart.GetFullRange());
  // Drive 0 is already current here and has 3 logged errors, yet capability, count and texts keep
  // their starting values until a refresh has run.
  EXPECT_FALSE(smart.GetErrorLoggingCapability());
  EXPECT_EQ(smart.GetErrorCount(), 0u);
  EXPECT_EQ(smart.GetModel(), "");
  EXPECT_EQ(smart.GetFirmware(), "");
  EXPECT_EQ(smart.GetSerial(), "");
  EXPECT_EQ(smart.GetRevision(), 0);
  EXPECT_FALSE(smart.GetSelftestSupportShortExtended());
  EXPECT_FALSE(smart.GetSelftestSupportConveyance());
  EXPECT_FALSE(smart.GetSelftestSupportSelective());
  EXPECT_TRUE(AllZero(&smart.GetSmartData()));
  EXPECT_TRUE(AllZero(&smart.GetSmartLimitsSector()));
  EXPECT_TRUE(AllZero(&smart.GetSmartLogSector()));
  EXPECT_EQ(smart.GetLastValues().GetCount(), 0);
  EXPECT_EQ(smart.GetOwner(), nullptr);
}

// With an empty list the current index is -1 and GetDriveInfo gives null even for index 0, so
// callers must check the pointer. Refresh reports the missing drive by returning false.
TEST_F(Lifecycle, WithoutDrivesNoDriveIsCurrent) {
  drives_.Use();
  OvixSmart smart(nullptr);
  EXPECT_EQ(smart.GetDriveCount(), 0);
  EXPECT_EQ(smart.GetCurrentDrive(), -1);
  EXPECT_EQ(smart.GetDriveInfo(0), nullptr);
  EXPECT_EQ(smart.GetDriveInfo(-1), nullptr);
  EXPECT_EQ(smart.GetTemperature(), -1);
  EXPECT_FALSE(smart.Refresh(true));
}

TEST_F(Lifecycle, OwnedByItsOwner) {
  drives_.Use();
  TComponent owner(nullptr);
  auto* smart = new OvixSmart(&owner);
  EXPECT_EQ(smart->GetOwner(), &owner);
  EXPECT_EQ(owner.GetComponentCount(), 1);
  // The owner destroys it; LeakSanitizer would report it otherwise.
}

TEST_F(Lifecycle, SetCurrentDriveBoundsTheIndexAndWithoutAutoReadTouchesNothing) {
  UseThreeDrives();
  OvixSmart smart(nullptr);
  struct Case {
    int Index;
    int Current;
  };
  // With three drives the valid indexes are 0 to 2. Index 3 is tried right after a valid 0, so the
  // expected -1 shows that a bad index drops the selection instead of leaving the previous drive
  // current.
  const Case kCases[] = {{2, 2}, {0, 0}, {3, -1}, {-5, -1}, {1, 1}, {-1, -1}, {1000, -1}};
  // Clearing also restarts the count of open attempts. Without it the opens made by the
  // constructor's drive search would still be counted below.
  platform::ClearRequestLog();
  for (const Case& c : kCases) {
    smart.SetCurrentDrive(c.Index);
    EXPECT_EQ(smart.GetCurrentDrive(), c.Current) << c.Index;
  }
  EXPECT_EQ(platform::OpenAttempts(), 0);
  EXPECT_EQ(smart.GetModel(), "");
  EXPECT_EQ(smart.GetErrorCount(), 0u);
}

TEST_F(Lifecycle, SetCurrentDriveWithAutoReadTakesOverTheDrivesTextsAndErrorCount) {
  UseThreeDrives();
  OvixSmart smart(nullptr);
  // From here on a change of the current drive refreshes as part of SetCurrentDrive, which is why
  // the loop never calls Refresh itself.
  smart.SetAutoRead(true);
  struct Case {
    int Index;
    const char* Model;
    const char* Serial;
    const char* Firmware;
    std::uint32_t ErrorCount;
  };
  // The order of the rows matters, because a failed refresh leaves state of the previous drive
  // behind. The two rows without a drive follow BETA, which has error logging and a count of 0.
  // The count of GAMMA, 4294967295, is the largest 32-bit value and stands for a drive that keeps
  // no error log.
  const Case kCases[] = {
      {2, "GAMMA", "G3", "FWG3", 4294967295u},  // no error logging
      {0, "ALPHA", "A1", "FWA1", 3},
      {1, "BETA", "B2", "FWB2", 0},
      {-1, "No drive selected", "No drive selected", "No drive selected", 0},  // failed refresh keeps the flag
      {7, "No drive selected", "No drive selected", "No drive selected", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Index);
    platform::ClearRequestLog();
    smart.SetCurrentDrive(c.Index);
    EXPECT_EQ(smart.GetModel(), c.Model);
    EXPECT_EQ(smart.GetSerial(), c.Serial);
    EXPECT_EQ(smart.GetFirmware(), c.Firmware);
    EXPECT_EQ(smart.GetErrorCount(), c.ErrorCount);
    // Checked after the getters, so the single open belongs to SetCurrentDrive and reading the
    // texts and the count opens nothing. An index without a drive costs one attempt as well.
    EXPECT_EQ(platform::OpenAttempts(), 1);
    EXPECT_EQ(platform::OpenDeviceCount(), 0);
  }
}

// The setter acts on the change from off to on: it runs two complete refreshes, eight requests for
// a drive with error logging. Setting true again is no change and sends nothing, and switching off
// keeps the texts already read.
TEST_F(Lifecycle, SwitchingAutoReadOnReadsTwiceAndOnlyThen) {
  UseThreeDrives();
  OvixSmart smart(nullptr);
  platform::ClearRequestLog();
  smart.SetAutoRead(true);
  const std::vector<std::string> kOneRefresh = {"STATUS", "READ DATA", "READ THRESHOLDS", "READ LOG"};
  std::vector<std::string> twice = kOneRefresh;
  twice.insert(twice.end(), kOneRefresh.begin(), kOneRefresh.end());
  EXPECT_EQ(RequestNames(), twice);
  EXPECT_EQ(smart.GetModel(), "ALPHA");
  EXPECT_TRUE(smart.GetDataValid());

  platform::ClearRequestLog();
  smart.SetAutoRead(true);
  EXPECT_EQ(platform::OpenAttempts(), 0);
  smart.SetAutoRead(false);
  EXPECT_FALSE(smart.GetAutoRead());
  EXPECT_EQ(platform::OpenAttempts(), 0);
  EXPECT_EQ(smart.GetModel(), "ALPHA");
}

// Loaded and SetCurrentDrive treat a failed refresh differently. After a change of drive DataValid
// keeps its earlier true, while Loaded overwrites it with the result of its own refresh.
TEST_F(Lifecycle, LoadedReadsOnlyWithAutoReadAndStoresTheOutcomeInDataValid) {
  drives_.Add("0.json", DriveProfile("GOOD", "G", {Attribute(1, 100)}));
  drives_.Add("1.json", DriveProfile("BAD", "B", {Attribute(1, 100)}, ", \"fail\": [\"read_data\"]"));
  drives_.Use();
  OvixSmart smart(nullptr);
  platform::ClearRequestLog();
  smart.Loaded();
  EXPECT_EQ(platform::OpenAttempts(), 0);

  smart.SetAutoRead(true);
  ASSERT_TRUE(smart.GetDataValid());
  platform::ClearRequestLog();
  smart.Loaded();
  EXPECT_EQ(CountRequests("READ DATA"), 1);
  EXPECT_TRUE(smart.GetDataValid());

  // Drive 1 fails its data read, so the refresh triggered here fails and the data of drive 0 stays
  // in place.
  smart.SetCurrentDrive(1);
  EXPECT_TRUE(smart.GetDataValid());  // a failed refresh elsewhere keeps it
  smart.Loaded();
  EXPECT_FALSE(smart.GetDataValid());  // here it does not
}

TEST_F(Lifecycle, TemperatureIsTheLowRawByteOfAttribute194AfterAFreshRead) {
  struct Case {
    const char* Name;
    std::string Attributes;
    std::string More;
    int Temperature;
  };
  // The raw number is stored with its lowest byte first: 0x0036000F001C becomes 1C 00 0F 00 36 00,
  // and 0x1C is 28. With two entries of 194 the earlier slot wins, so 31 is expected and not 77.
  // Attributes 190 and 231 are no substitute for 194.
  const Case kCases[] = {
      {"raw 28 00 00 00 00 00", Attribute(194, 100, 0, 0x28), "", 40},
      // Current 28, lowest 15, highest 54: only the first byte is the temperature.
      {"raw 1c 00 0f 00 36 00", Attribute(194, 100, 0, 0x0036000F001CLL), "", 28},
      {"first of two", Attribute(9, 100) + ", " + Attribute(194, 100, 0, 31) + ", " + Attribute(194, 100, 0, 77), "",
       31},
      {"no attribute 194", Attribute(190, 100, 0, 40) + ", " + Attribute(231, 100, 0, 40), "", -1},
      {"data read fails", Attribute(194, 100, 0, 40), ", \"fail\": [\"read_data\"]", -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    SimulatedDriveSet drives;
    drives.Add("0.json", "{\"model\": \"T\", \"attributes\": [" + c.Attributes + "]" + c.More + "}");
    drives.Use();
    OvixSmart smart(nullptr);
    smart.SetAutoRead(true);
    // Switching automatic reading on has already opened the drive, so the log is cleared to leave
    // just the one open that GetTemperature makes itself.
    platform::ClearRequestLog();
    EXPECT_EQ(smart.GetTemperature(), c.Temperature);
    EXPECT_EQ(platform::OpenAttempts(), 1);
  }
}

// The refresh puts attribute 194 with raw 0x28 into memory, but GetTemperature still answers -1.
// It does not fall back on held data when automatic reading is off.
TEST_F(Lifecycle, TemperatureWithoutAutoReadIsMinusOneAndTouchesNoDrive) {
  UseThreeDrives();
  OvixSmart smart(nullptr);
  ASSERT_TRUE(smart.Refresh(false));
  platform::ClearRequestLog();
  EXPECT_EQ(smart.GetTemperature(), -1);
  EXPECT_EQ(platform::OpenAttempts(), 0);
}

TEST_F(Lifecycle, EveryTemperatureReadRefreshesAndRaisesTheEventsAgain) {
  drives_.Add("0.json", DriveProfile("HOT", "H", {Attribute(194, 50, 60, 45)}));
  drives_.Use();
  OvixSmart smart(nullptr);
  smart.SetAutoRead(true);
  // The value 50 lies below both the warning limit of 90 and its threshold of 60, so one refresh
  // raises one event of each kind. The handlers are assigned after SetAutoRead, which keeps its
  // two refreshes out of the counts.
  int warnings = 0, limits = 0;
  smart.SetOnSmartWarning([&](TObject*, OvixSmartValueInfo*) { ++warnings; });
  smart.SetOnSmartLimit([&](TObject*, OvixSmartValueInfo*) { ++limits; });
  platform::ClearRequestLog();
  EXPECT_EQ(smart.GetTemperature(), 45);
  EXPECT_EQ(smart.GetTemperature(), 45);
  EXPECT_EQ(CountRequests("READ DATA"), 2);
  EXPECT_EQ(warnings, 2);
  EXPECT_EQ(limits, 2);
}

// The setters accept a value and drop it. Each value written here differs from what the drive
// reports, so a setter that stored its argument would make a comparison below fail.
TEST_F(Lifecycle, WritesOfReportingPropertiesAreDiscarded) {
  UseThreeDrives();
  OvixSmart smart(nullptr);
  smart.SetAutoRead(true);
  smart.SetModel("written");
  smart.SetFirmware("written");
  smart.SetSerial("written");
  smart.SetErrorCount(12345);
  smart.SetErrorLoggingCapability(false);
  smart.SetTemperature(99);
  smart.SetSelftestSupportShortExt(true);
  smart.SetSelftestSupportConveyance(true);
  smart.SetSelftestSupportSelective(true);
  EXPECT_EQ(smart.GetModel(), "ALPHA");
  EXPECT_EQ(smart.GetFirmware(), "FWA1");
  EXPECT_EQ(smart.GetSerial(), "A1");
  EXPECT_EQ(smart.GetErrorCount(), 3u);
  EXPECT_TRUE(smart.GetErrorLoggingCapability());
  EXPECT_EQ(smart.GetTemperature(), 0x28);
  EXPECT_FALSE(smart.GetSelftestSupportShortExtended());
  EXPECT_FALSE(smart.GetSelftestSupportConveyance());
  EXPECT_FALSE(smart.GetSelftestSupportSelective());
}

// The limit is stored as given, without clamping: 0, the negative -1 and 253 come back unchanged.
TEST_F(Lifecycle, WarningLimitTakesAnyValueAndReadsNothing) {
  UseThreeDrives();
  OvixSmart smart(nullptr);
  platform::ClearRequestLog();
  for (int limit : {0, -1, 253, 90}) {
    smart.SetWarningLimit(limit);
    EXPECT_EQ(smart.GetWarningLimit(), limit);
  }
  EXPECT_EQ(platform::OpenAttempts(), 0);
}

TEST_F(Lifecycle, RevisionAndSelfTestSupportReportTheHeldDataSector) {
  struct Case {
    int OfflineCapability;
    bool ShortExt, Conveyance, Selective;
  };
  // Three bits of the capability byte decide the answers: 0x10 for short and extended, 0x20 for
  // conveyance, 0x40 for selective. 0x7F has all three set, while 0x8F has none of them, which
  // shows that the other bits do not count.
  const Case kCases[] = {{0x00, false, false, false}, {0x10, true, false, false}, {0x20, false, true, false},
                         {0x40, false, false, true}, {0x7F, true, true, true},   {0x8F, false, false, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.OfflineCapability);
    OvixSmartReport data{};
    data.Revision = -1;  // 0xFFFF reads as a signed number
    data.OfflineCapability = static_cast<std::uint8_t>(c.OfflineCapability);
    SimulatedDriveSet drives;
    drives.Add("0.json", "{\"model\": \"R\", \"data_sector\": \"" + HexSector(&data) + "\"}");
    drives.Use();
    OvixSmart smart(nullptr);
    EXPECT_EQ(smart.GetRevision(), 0);
    ASSERT_TRUE(smart.Refresh(false));
    // The getters below must answer from the sector kept by the refresh, so the log is cleared
    // first and the open count has to stay at 0.
    platform::ClearRequestLog();
    EXPECT_EQ(smart.GetRevision(), -1);
    EXPECT_EQ(smart.GetSelftestSupportShortExtended(), c.ShortExt);
    EXPECT_EQ(smart.GetSelftestSupportConveyance(), c.Conveyance);
    EXPECT_EQ(smart.GetSelftestSupportSelective(), c.Selective);
    EXPECT_EQ(platform::OpenAttempts(), 0);
  }
}

}  // namespace
}  // namespace ovix::testing
