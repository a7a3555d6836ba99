// The bundled sample drives load and each shows what it is meant to: the two scales, a failing
// drive with logged errors, a running self-test, and a drive without temperature.
#include <gtest/gtest.h>

#include "DemoTesting.h"
#include "OvixPlatform.h"

namespace ovix::testing {
namespace {

// Reads the bundled samples through simulated drives and compares the results with one table of
// expected facts. The fixture points the platform at the samples before each test and puts an
// empty set in place afterwards. Both the component test and the window test use the drive number
// as index into the table, so its rows must keep the order in which the samples are numbered.
struct SampleFacts {
  const char* Model;
  bool FullRange;
  // -1 is expected from the sample that has no temperature.
  int Temperature;
  bool BelowThreshold;
  bool ErrorLogging;
  std::uint32_t ErrorCount;
  std::string SelfTestStatus;
};

const SampleFacts kSamples[] = {
    {"ARVANE 7L120J0", true, 36, false, true, 0, "OK: No error or never run"},
    {"KESTREL KD1603JA", false, 34, false, true, 0, "OK: No error or never run"},
    {"TERRAMEDE TM9250B4S", false, 43, true, true, 47, "Error: Read failure"},
    {"BRAVIK BV5000LAKX-6", false, 39, false, true, 0, "In Progress: 60"},
    {"NEXORA SSDN064G-M2", false, -1, false, true, 0, "OK: No error or never run"},
};

class SampleDrivesTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::UseSimulatedDrives(SamplesPath()); }
  void TearDown() override { SimulatedDriveSet empty; empty.Use(); }
};

TEST_F(SampleDrivesTest, EachSampleShowsWhatItIsFor) {
  OvixSmart smart(nullptr);
  // Stops here on any other count, because the loop below indexes five table rows.
  ASSERT_EQ(smart.GetDriveCount(), 5);
  int limitEvents = 0;
  smart.SetOnSmartLimit([&](TObject*, OvixSmartValueInfo*) { ++limitEvents; });
  smart.SetAutoRead(true);
  for (int drive = 0; drive < 5; ++drive) {
    const SampleFacts& facts = kSamples[drive];
    SCOPED_TRACE(facts.Model);
    // Cleared before the selection, so that events raised while the drive is being selected are
    // counted for it.
    limitEvents = 0;
    smart.SetCurrentDrive(drive);
    EXPECT_EQ(smart.GetModel(), facts.Model);
    EXPECT_FALSE(smart.GetSerial().empty());
    EXPECT_FALSE(smart.GetFirmware().empty());
    EXPECT_EQ(smart.GetFullRange(), facts.FullRange);
    EXPECT_EQ(smart.GetTemperature(), facts.Temperature);
    EXPECT_EQ(limitEvents > 0, facts.BelowThreshold);
    EXPECT_EQ(smart.GetErrorLoggingCapability(), facts.ErrorLogging);
    EXPECT_EQ(smart.GetErrorCount(), facts.ErrorCount);
    EXPECT_EQ(smart.GetSmartSelftestStatus(), facts.SelfTestStatus);
  }
}

TEST_F(SampleDrivesTest, TheRunningSelfTestCanBeFollowedToItsEnd) {
  OvixSmart smart(nullptr);
  smart.SetAutoRead(true);
  // Drive 3 is the sample whose table row reads "In Progress: 60".
  smart.SetCurrentDrive(3);
  ASSERT_TRUE(smart.GetSelftestSupportShortExtended());
  EXPECT_TRUE(smart.GetSelftestSupportConveyance());
  ASSERT_TRUE(smart.SelfTest(stShort));
  std::uint32_t remaining = 0;
  std::vector<std::uint8_t> codes;
  // No wait sits between the polls, so the status must go from 15 (in progress) to 0 within eight
  // calls; remaining keeps the last call's value.
  for (int i = 0; i < 8; ++i) codes.push_back(smart.GetSmartSelftestStatus(&remaining));
  EXPECT_EQ(codes.front(), 15);
  EXPECT_EQ(codes.back(), 0);
  EXPECT_EQ(remaining, 0u);
}

TEST_F(SampleDrivesTest, TheWindowListsTheSamplesInFileOrder) {
  auto window = ShowMainWindow();
  ASSERT_EQ(RowCount(window->lvwDrives), 5);
  for (int row = 0; row < 5; ++row) {
    EXPECT_EQ(RowTexts(window->lvwDrives, row)[0], std::to_string(row));
    EXPECT_EQ(RowTexts(window->lvwDrives, row)[1], kSamples[row].Model);
  }
}

}  // namespace
}  // namespace ovix::testing
