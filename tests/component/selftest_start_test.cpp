// Starting self-tests: the capability check against the held data sector, the request that goes
// to the drive, and the failures on the way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OvixPlatform.h"
#include "OvixSmartU.h"
#include "SmartIoctl.h"
#include "TestDrives.h"
#include "tracking_profiles.h"

namespace {

using ovix::platform::DeviceRequest;
using ovix::testing::DriveProfile;
using ovix::testing::SimulatedDriveSet;

// Builds a drive whose capability byte is written as a decimal number, so 0x7F becomes 127. The
// extra text is appended as it stands after a comma, so it must be complete fields without a
// leading or trailing comma.
std::string CapableDrive(int offlineCapability, const std::string& extra = "") {
  std::string fields = "\"offline_capability\": " + std::to_string(offlineCapability);
  if (!extra.empty()) fields += ", " + extra;
  return DriveProfile("S1", {{194, 100, 100, 35}}, fields);
}

// Picks the self-test commands out of the request log in their logged order. The status and enable
// requests sent before them are left out, so a count of 1 means one self-test and not one request.
std::vector<DeviceRequest> SelfTestRequests() {
  std::vector<DeviceRequest> found;
  for (const DeviceRequest& request : ovix::platform::RequestLog())
    if (request.Features == SMART_EXECUTE_OFFLINE_IMMEDIATE) found.push_back(request);
  return found;
}

// Called while the component still exists, so it shows that the call under test released its
// handles and blocks itself and did not leave them to the destructor.
void ExpectNothingLeftOpen() {
  EXPECT_EQ(ovix::platform::OpenDeviceCount(), 0);
  EXPECT_EQ(ovix::platform::AllocatedBlockCount(), 0);
}

// A refused kind must cost no device access at all: no open attempt and no request. An accepted
// one opens the device exactly once and sends one self-test.
TEST(SelfTest, CapabilityDecidesWithoutOpeningTheDevice) {
  struct Case {
    int offlineCapability;
    OvixSmartSelfTest kind;
    bool started;
  };
  // Bit 0x10 admits the short and extended tests together, bit 0x20 the conveyance test, and bit
  // 0x40 none of the three. 0xEF has every bit except 0x10, so the short test is refused there
  // although all other bits are set.
  const Case cases[] = {
      {0x00, stShort, false},      {0x00, stExtended, false},  {0x00, stConveyance, false},
      {0x10, stShort, true},       {0x10, stExtended, true},   {0x10, stConveyance, false},
      {0x20, stShort, false},      {0x20, stExtended, false},  {0x20, stConveyance, true},
      {0x40, stShort, false},      {0x40, stConveyance, false}, {0xEF, stConveyance, true},
      {0xEF, stShort, false},      {0x7F, stShort, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "capability " << c.offlineCapability << " kind " << int{c.kind});
    SimulatedDriveSet drives;
    drives.Add("0.json", CapableDrive(c.offlineCapability));
    drives.Use();
    OvixSmart smart(nullptr);
    // This read fills the sector that the capability check looks at; without it the accepted cases
    // would be refused too.
    ASSERT_TRUE(smart.Refresh(false));
    // Drops the opens made by discovery and by the read, so that the counts below belong to
    // SelfTest alone.
    ovix::platform::ClearRequestLog();

    EXPECT_EQ(smart.SelfTest(c.kind), c.started);
    EXPECT_EQ(ovix::platform::OpenAttempts(), c.started ? 1 : 0);
    EXPECT_EQ(SelfTestRequests().size(), c.started ? 1u : 0u);
    ExpectNothingLeftOpen();
  }
}

// Until a read has filled the data sector, no capability is known and the checked kinds are refused.
TEST(SelfTest, UnreadComponentRefusesCheckedKinds) {
  // The drive offers all three kinds, so the refusals can only come from the missing read.
  SimulatedDriveSet drives;
  drives.Add("0.json", CapableDrive(0x7F));
  drives.Use();
  OvixSmart smart(nullptr);
  ovix::platform::ClearRequestLog();  // discovery's own opens do not count
  EXPECT_FALSE(smart.GetSelftestSupportShortExtended());
  EXPECT_FALSE(smart.GetSelftestSupportConveyance());
  for (OvixSmartSelfTest kind : {stShort, stExtended, stConveyance}) EXPECT_FALSE(smart.SelfTest(kind));
  EXPECT_EQ(ovix::platform::OpenAttempts(), 0);
}

// Kinds beyond the three checked ones (off-line routine, abort, captive forms, ...) go out as given.
TEST(SelfTest, SendsKindUnchangedInTheRequestRegisters) {
  // The three checked kinds are listed again beside the others, to show that both ways through
  // SelfTest build the same request.
  const int kinds[] = {stShort, stExtended, stConveyance, 0x00, 0x04, 0x7F, 0x81, 0x82, 0xFF};
  struct Drive {
    int number;
    BYTE driveHead;
  };
  // The drive/head register names the drive in bit 0x10: 0xA0 for drive 0, and 0xA0 + 0x10 = 0xB0
  // for drive 1.
  for (const Drive drive : {Drive{0, 0xA0}, Drive{1, 0xB0}}) {
    for (int kind : kinds) {
      SCOPED_TRACE(::testing::Message() << "drive " << drive.number << " kind " << kind);
      SimulatedDriveSet drives;
      drives.Add("0.json", CapableDrive(0x7F));
      drives.Add("1.json", CapableDrive(0x7F));
      drives.Use();
      OvixSmart smart(nullptr);
      // The drive is selected before the refresh, so that the capability held is that of the drive
      // the test goes to.
      smart.SetCurrentDrive(drive.number);
      ASSERT_TRUE(smart.Refresh(false));
      ovix::platform::ClearRequestLog();

      // Whether the drive takes a sub-command beyond the three is its own affair; only the
      // request is checked here.
      smart.SelfTest(static_cast<OvixSmartSelfTest>(kind));
      const auto requests = SelfTestRequests();
      // Stops the test here when the count is wrong, as the next line takes the first element.
      ASSERT_EQ(requests.size(), 1u);
      const DeviceRequest& r = requests[0];
      EXPECT_EQ(r.Path, "\\\\.\\PhysicalDrive" + std::to_string(drive.number));
      EXPECT_EQ(r.ControlCode, SMART_SEND_DRIVE_COMMAND);
      EXPECT_EQ(r.Command, ATA_SMART_COMMAND);
      EXPECT_EQ(r.Features, SMART_EXECUTE_OFFLINE_IMMEDIATE);
      EXPECT_EQ(r.SectorCount, 1);
      // The kind travels as the sub-command in the sector number register and must arrive there as
      // the same byte, 0xFF included.
      EXPECT_EQ(r.SectorNumber, kind);
      EXPECT_EQ(r.CylLow, SMART_CYL_LOW);
      EXPECT_EQ(r.CylHigh, SMART_CYL_HI);
      EXPECT_EQ(r.DriveHead, drive.driveHead);
      EXPECT_EQ(r.DriveNumber, drive.number);
      EXPECT_EQ(r.BufferSize, 0u);
      EXPECT_EQ(r.InLength, 32u);
      EXPECT_EQ(r.OutLength, 16u);
      // The status request of the enable sequence comes first, on the same device.
      const auto log = ovix::platform::RequestLog();
      ASSERT_GE(log.size(), 2u);
      EXPECT_EQ(log.front().Features, SMART_RETURN_STATUS);
      EXPECT_EQ(log.back().Features, SMART_EXECUTE_OFFLINE_IMMEDIATE);
      ExpectNothingLeftOpen();
    }
  }
}

// The component learns the capability from a healthy drive, and then a failing drive set takes
// that one's place. SelfTest thus passes its check and meets the failure at the device.
TEST(SelfTest, FailuresReportFalseAndCloseTheDevice) {
  struct Case {
    const char* name;
    std::string extra;
    int openAttempts;
    std::size_t selfTestRequests;
  };
  // A refused command has already been sent, so it counts as one open and one request. A failed
  // open still counts as an attempt, but no request can follow it.
  const Case cases[] = {
      {"command refused", "\"fail\": [\"self_test\"]", 1, 1},
      {"device does not open", "\"fail\": [\"open\"]", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The capability comes from a read that went fine before the drive started failing.
    SimulatedDriveSet healthy;
    healthy.Add("0.json", CapableDrive(0x10));
    healthy.Use();
    OvixSmart smart(nullptr);
    ASSERT_TRUE(smart.Refresh(false));
    SimulatedDriveSet drives;
    drives.Add("0.json", CapableDrive(0x10, c.extra));
    // No log is cleared by hand after this, so the counts below rely on Use starting them afresh;
    // the earlier discovery and read would otherwise be included.
    drives.Use();

    EXPECT_FALSE(smart.SelfTest(stShort));
    EXPECT_EQ(ovix::platform::OpenAttempts(), c.openAttempts);
    EXPECT_EQ(SelfTestRequests().size(), c.selfTestRequests);
    ExpectNothingLeftOpen();
  }
}

// Uses 0x7F because it is not one of the checked kinds. It gets past the capability check without
// any data held and fails at the open, hence one attempt and an empty log; stShort would be
// refused earlier with no attempt.
TEST(SelfTest, NoDriveSelectedFailsAtTheOpen) {
  SimulatedDriveSet drives;
  drives.Use();
  OvixSmart smart(nullptr);
  ASSERT_EQ(smart.GetCurrentDrive(), -1);
  ovix::platform::ClearRequestLog();
  EXPECT_FALSE(smart.SelfTest(static_cast<OvixSmartSelfTest>(0x7F)));
  EXPECT_EQ(ovix::platform::OpenAttempts(), 1);
  EXPECT_TRUE(ovix::platform::RequestLog().empty());
}

// On the NT family the test is sent after ENABLE whatever the status said.
TEST(SelfTest, NtFamilyGoesOnAfterEnable) {
  SimulatedDriveSet healthy;
  healthy.Add("0.json", CapableDrive(0x10));
  healthy.Use();
  OvixSmart smart(nullptr);
  ASSERT_TRUE(smart.Refresh(false));
  SimulatedDriveSet drives;
  drives.Add("0.json", CapableDrive(0x10, "\"smart_enabled\": false, \"fail\": [\"enable\"]"));
  drives.Use();

  // The result is left unchecked, since this test is about the order of the commands sent.
  smart.SelfTest(stShort);
  std::vector<BYTE> features;
  for (const DeviceRequest& r : ovix::platform::RequestLog()) features.push_back(r.Features);
  // No second status request stands between ENABLE and the self-test, unlike on the 9x family.
  EXPECT_EQ(features, (std::vector<BYTE>{SMART_RETURN_STATUS, SMART_ENABLE_OPERATIONS, SMART_EXECUTE_OFFLINE_IMMEDIATE}));
  ExpectNothingLeftOpen();
}

// The system family is set outside the component and outlives a test, so TearDown puts NT back for
// the tests that follow; it also runs after a failed ASSERT in the test body.
class Win9xFamily : public ::testing::Test {
 protected:
  void SetUp() override { ovix::platform::SetOsFamily(ovix::platform::OsFamily::Win9x); }
  void TearDown() override { ovix::platform::SetOsFamily(ovix::platform::OsFamily::NT); }
};

TEST_F(Win9xFamily, SendsThroughTheOneSmartDevice) {
  SimulatedDriveSet drives;
  drives.Add("0.json", CapableDrive(0x10));
  drives.Add("1.json", CapableDrive(0x10));
  drives.Use();
  OvixSmart smart(nullptr);
  smart.SetCurrentDrive(1);
  ASSERT_TRUE(smart.Refresh(false));
  ovix::platform::ClearRequestLog();

  EXPECT_TRUE(smart.SelfTest(stExtended));
  const auto requests = SelfTestRequests();
  ASSERT_EQ(requests.size(), 1u);
  // The path is the same for every drive here, so drive 1 can be told only by the drive number and
  // by the 0x10 bit in the drive/head register.
  EXPECT_EQ(requests[0].Path, "\\\\.\\SMARTVSD");
  EXPECT_EQ(requests[0].DriveNumber, 1);
  EXPECT_EQ(requests[0].DriveHead, 0xB0);
  EXPECT_EQ(requests[0].SectorNumber, stExtended);
}

// On the 9x family a drive that still does not answer after ENABLE gets nothing more.
TEST_F(Win9xFamily, UnansweredEnableSequenceSendsNoTest) {
  SimulatedDriveSet healthy;
  healthy.Add("0.json", CapableDrive(0x10));
  healthy.Use();
  OvixSmart smart(nullptr);
  ASSERT_TRUE(smart.Refresh(false));
  SimulatedDriveSet drives;
  drives.Add("0.json", CapableDrive(0x10, "\"smart_enabled\": false, \"fail\": [\"enable\"]"));
  drives.Use();

  EXPECT_FALSE(smart.SelfTest(stShort));
  std::vector<BYTE> features;
  for (const DeviceRequest& r : ovix::platform::RequestLog()) features.push_back(r.Features);
  // The status is asked again after the failed ENABLE, and the sequence ends there without a
  // self-test command.
  EXPECT_EQ(features, (std::vector<BYTE>{SMART_RETURN_STATUS, SMART_ENABLE_OPERATIONS, SMART_RETURN_STATUS}));
  ExpectNothingLeftOpen();
}

}  // namespace
