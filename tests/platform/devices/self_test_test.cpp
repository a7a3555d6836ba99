// How a simulated drive runs self-tests: capability checks, progress shown in the data sector,
// the scripted result, aborts and captive runs.
#include <gtest/gtest.h>

#include <numeric>

#include "../winapi/SmartCalls.h"
#include "AtaSectors.h"
#include "OvixPlatform.h"
#include "TestDrives.h"

namespace {

using namespace ovix::testing;
namespace platform = ovix::platform;

// Runs simulated drives through the Windows SMART calls and follows the self-test status byte in
// the data sector. UseProfile installs a one-drive set and opens the drive, Execute sends a
// sub-command and ReadStatus reads the sector back. Reading is what moves a scripted test on, so a
// ReadStatus call added or dropped shifts the values after it. The high four bits of the status
// are the outcome, 15 while a test runs; the low four are the tenths remaining.
class SelfTests : public ::testing::Test {
 protected:
  void UseProfile(const std::string& profile) {
    drives_.Add("0.json", profile);
    // Installed before the open below, so that PhysicalDrive0 is this profile's drive.
    drives_.Use();
    device_ = std::make_unique<OpenedDevice>("\\\\.\\PhysicalDrive0");
    // ASSERT leaves only this helper; the calling test runs on after a failed open.
    ASSERT_TRUE(device_->IsOpen());
  }
  BOOL Execute(BYTE subcommand) { return SendCommand(device_->Get(), ExecuteRegisters(subcommand)).ok; }
  // The self-test status byte of one data-sector read; every read must keep a valid checksum.
  int ReadStatus() {
    const SmartCall call = SendData(device_->Get(), SmartRegisters(SMART_READ_DATA));
    EXPECT_TRUE(call.ok);
    EXPECT_TRUE(platform::ChecksumHolds(call.Sector()));
    return platform::FromSector<platform::SmartDataSector>(call.Sector()).SelfTestStatus;
  }

  SimulatedDriveSet drives_;
  std::unique_ptr<OpenedDevice> device_;
};

TEST_F(SelfTests, ProgressCountsDownOverTheScriptedReadsThenShowsTheResult) {
  UseProfile(R"({"offline_capability": 16, "self_test": {"reads": 3, "result": 7}})");
  EXPECT_EQ(ReadStatus(), 0x00);
  ASSERT_TRUE(Execute(2));
  // Three scripted reads show 9, 6 and 3 tenths remaining; the fourth shows result 7 in the high
  // digit, 7 << 4 = 0x70.
  EXPECT_EQ(ReadStatus(), 0xF9);
  EXPECT_EQ(ReadStatus(), 0xF6);
  EXPECT_EQ(ReadStatus(), 0xF3);
  EXPECT_EQ(ReadStatus(), 0x70);
  EXPECT_EQ(ReadStatus(), 0x70);  // the result stays until the next test
}

TEST_F(SelfTests, RemainingPartStaysBetweenNineAndOneOverLongTests) {
  UseProfile(R"({"offline_capability": 16, "self_test": {"reads": 25, "result": 0}})");
  ASSERT_TRUE(Execute(1));
  int previous = 10;
  // With 25 reads for nine possible digits, values must repeat; they may not rise, nor reach 0
  // while the test still runs.
  for (int i = 0; i < 25; ++i) {
    const int status = ReadStatus();
    EXPECT_EQ(status >> 4, 15);
    EXPECT_GE(status & 15, 1);
    EXPECT_LE(status & 15, previous);
    previous = status & 15;
  }
  EXPECT_EQ(previous, 1);
  EXPECT_EQ(ReadStatus(), 0x00);
}

TEST_F(SelfTests, WithoutAScriptATestEndsAtOnceWithoutError) {
  // 37 is 0x25, the status shown until a test replaces it.
  UseProfile(R"({"offline_capability": 16, "self_test_status": 37})");
  EXPECT_EQ(ReadStatus(), 0x25);
  ASSERT_TRUE(Execute(1));
  EXPECT_EQ(ReadStatus(), 0x00);
}

TEST_F(SelfTests, ZeroReadsShowTheResultAtOnce) {
  UseProfile(R"({"offline_capability": 16, "self_test": {"reads": 0, "result": 5}})");
  ASSERT_TRUE(Execute(1));
  EXPECT_EQ(ReadStatus(), 0x50);
}

TEST_F(SelfTests, DriveRefusesKindsItsCapabilitiesDoNotOffer) {
  struct Case {
    int capability;
    BYTE subcommand;
    bool accepted;
  };
  // Bit 0x10 admits sub-commands 1 and 2, 0x20 admits 3 and 0x40 admits 4. Adding 80h asks for the
  // captive form and needs the same bit: 0x84 passes with 0x40 but not with 0x3F. 0x00 and 0x7F
  // need no bit.
  const Case kCases[] = {
      {0x00, 0x00, true},  {0x00, 0x01, false}, {0x10, 0x01, true},  {0x10, 0x02, true},  {0x10, 0x03, false},
      {0x20, 0x03, true},  {0x20, 0x01, false}, {0x10, 0x04, false}, {0x40, 0x04, true},  {0x10, 0x81, true},
      {0x10, 0x82, true},  {0x10, 0x83, false}, {0x20, 0x83, true},  {0x40, 0x84, true},  {0x3F, 0x84, false},
      {0x7F, 0x05, false}, {0x7F, 0x40, false}, {0x7F, 0x80, false}, {0x7F, 0x85, false}, {0x00, 0x7F, true},
  };
  for (const Case& c : kCases) {
    SimulatedDriveSet set;
    set.Add("0.json", R"({"offline_capability": )" + std::to_string(c.capability) + "}");
    set.Use();
    const OpenedDevice device("\\\\.\\PhysicalDrive0");
    const SmartCall call = SendCommand(device.Get(), ExecuteRegisters(c.subcommand));
    EXPECT_EQ(call.ok == TRUE, c.accepted) << "capability " << c.capability << " sub-command " << int(c.subcommand);
    if (!c.accepted) {
      EXPECT_EQ(call.error, ERROR_IO_DEVICE);
      EXPECT_EQ(call.Header().DriverStatus.bIDEError, 0x04);
    }
  }
}

TEST_F(SelfTests, AbortDuringATestShowsAbortedByHost) {
  UseProfile(R"({"offline_capability": 16, "self_test": {"reads": 5, "result": 0}})");
  ASSERT_TRUE(Execute(2));
  EXPECT_EQ(ReadStatus(), 0xF9);
  ASSERT_TRUE(Execute(0x7F));
  // High digit 1 replaces the running status at once; the scripted reads that were left are
  // dropped and result 0 never shows.
  EXPECT_EQ(ReadStatus(), 0x10);
  EXPECT_EQ(ReadStatus(), 0x10);
  // Abort with nothing running is accepted and changes nothing.
  ASSERT_TRUE(Execute(0x7F));
  EXPECT_EQ(ReadStatus(), 0x10);
}

TEST_F(SelfTests, AbortStopsATestTheProfileShowsInProgress) {
  UseProfile(R"({"offline_capability": 16, "self_test_status": 246})");  // F6h: 60% remaining
  EXPECT_EQ(ReadStatus(), 0xF6);
  ASSERT_TRUE(Execute(0x7F));
  EXPECT_EQ(ReadStatus(), 0x10);
  EXPECT_EQ(ReadStatus(), 0x10);
}

TEST_F(SelfTests, CaptiveTestsFinishWithinTheCommandAndReportFailureAsAbort) {
  UseProfile(R"({"offline_capability": 16, "self_test": {"reads": 4, "result": 0}})");
  ASSERT_TRUE(Execute(0x81));
  // The test is over when the command returns, so the four scripted reads play no part and the
  // first read shows the result.
  EXPECT_EQ(ReadStatus(), 0x00);

  SimulatedDriveSet failing;
  failing.Add("0.json", R"({"offline_capability": 16, "self_test": {"reads": 4, "result": 7}})");
  failing.Use();
  device_ = std::make_unique<OpenedDevice>("\\\\.\\PhysicalDrive0");
  // Result 7 fails the captive command itself, yet the status byte still records it as 0x70.
  EXPECT_FALSE(Execute(0x82));
  EXPECT_EQ(ReadStatus(), 0x70);
}

TEST_F(SelfTests, ChecksumFollowsTheStatusByteWithoutRepairingAWrongOne) {
  platform::AtaSector data{};
  data[offsetof(platform::SmartDataSector, OfflineCapability)] = 0x10;
  // 0x10 + 0xF0 is 0x100, a sum of 0 modulo 256; the extra 3 is the remainder both reads must
  // keep.
  data[offsetof(platform::SmartDataSector, Checksum)] = 0xF0 + 3;  // off by 3
  UseProfile(R"({"self_test": {"reads": 1, "result": 2}, "data_sector": ")" + HexSector(data.data()) + "\"}");
  ASSERT_TRUE(Execute(1));
  for (int i = 0; i < 2; ++i) {
    // Not read through ReadStatus, which expects a valid checksum. The first read shows the test
    // running and the second its result, so the status byte changes between them while the sum
    // must not.
    const platform::AtaSector sector = SendData(device_->Get(), SmartRegisters(SMART_READ_DATA)).Sector();
    const int sum = std::accumulate(sector.begin(), sector.end(), 0);
    EXPECT_EQ(sum % 256, 3);
  }
}

TEST_F(SelfTests, ANewDriveSetForgetsARunningTest) {
  UseProfile(R"({"offline_capability": 16, "self_test": {"reads": 3, "result": 4}})");
  ASSERT_TRUE(Execute(1));
  EXPECT_EQ(ReadStatus(), 0xF9);
  // Using the same set again starts its drive afresh: the reads left of the running test and its
  // result 4 are gone.
  drives_.Use();
  device_ = std::make_unique<OpenedDevice>("\\\\.\\PhysicalDrive0");
  EXPECT_EQ(ReadStatus(), 0x00);
  EXPECT_EQ(ReadStatus(), 0x00);
}

TEST_F(SelfTests, StateSurvivesClosingAndReopeningTheDevice) {
  UseProfile(R"({"offline_capability": 16, "self_test": {"reads": 2, "result": 3}})");
  ASSERT_TRUE(Execute(1));
  device_ = std::make_unique<OpenedDevice>("\\\\.\\PhysicalDrive0");
  EXPECT_EQ(ReadStatus(), 0xF9);
  device_ = std::make_unique<OpenedDevice>("\\\\.\\PhysicalDrive0");
  // The second of two scripted reads, although the device was replaced in between: progress
  // belongs to the drive, not to the handle.
  EXPECT_EQ(ReadStatus(), 0xF5);
  EXPECT_EQ(ReadStatus(), 0x30);
}

}  // namespace
