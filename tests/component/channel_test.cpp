// The command channel: what each request puts on the wire for drive numbers 0 to 3, what it
// takes back, and that failures leave the caller's record and no resource behind.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "OvixSmartU.h"
#include "TestDrives.h"
#include "channel_requests.h"
#include "smart_test_support.h"

namespace ovix::testing {
namespace {

using platform::AllocatedBlockCount;
using platform::OpenDeviceCount;
using platform::RequestLog;

// Sends single channel calls to simulated drives and then inspects the platform's request log,
// open devices and allocated blocks. A test calls UseDrives first, because smart_ is null until
// then.
class Channel : public ::testing::Test {
 protected:
  // Four answering drives that offer every self-test; the fifth file number names no drive.
  void UseDrives(const std::string& more = "") {
    for (int n = 0; n < 4; ++n) {
      // The raw value 30 + n differs per drive, so a test can tell from the data which drive
      // answered.
      drives_.Add(std::to_string(n) + ".json",
                  DriveProfile("MODEL " + std::to_string(n), "S" + std::to_string(n), {Attribute(194, 100, 0, 30 + n)},
                               ", \"offline_capability\": 127" + more));
    }
    drives_.Use();
    smart_ = std::make_unique<OvixSmart>(nullptr);
    // Leaves the log empty, so that what a test finds there comes from its own calls.
    platform::ClearRequestLog();
  }

  // Runs one call on its own open device, as every caller does.
  bool RunOn(int drive, const ChannelCall& call) {
    // A failed open is recorded with EXPECT and returned as false, because ASSERT cannot be used
    // in a function that returns a value. The handle is closed before returning, so a test can
    // expect no open device afterwards.
    HANDLE device = OpenDrive(drive);
    EXPECT_NE(device, INVALID_HANDLE_VALUE) << "drive " << drive;
    if (device == INVALID_HANDLE_VALUE) return false;
    const bool result = call(*smart_, device, drive);
    CloseHandle(device);
    return result;
  }

  PlatformDefaults defaults_;
  SimulatedDriveSet drives_;
  std::unique_ptr<OvixSmart> smart_;
};

// Runs the 8 calls of the table on 4 drives, 32 requests in all, and compares the register bytes,
// lengths and path of each with its row.
TEST_F(Channel, EveryRequestCarriesItsRegistersLengthsAndDriveNumber) {
  UseDrives();
  for (const RequestCase& c : kChannelRequests) {
    for (int drive = 0; drive < 4; ++drive) {
      SCOPED_TRACE(std::string(c.Name) + " on drive " + std::to_string(drive));
      platform::ClearRequestLog();
      EXPECT_TRUE(RunOn(drive, c.Call));
      const auto log = RequestLog();
      // One call must send exactly one request; the check is fatal because log[0] is read next.
      ASSERT_EQ(log.size(), 1u);
      const platform::DeviceRequest& r = log[0];
      EXPECT_EQ(r.Path, "\\\\.\\PhysicalDrive" + std::to_string(drive));
      EXPECT_EQ(r.ControlCode, c.ControlCode);
      EXPECT_EQ(r.Features, c.Features);
      EXPECT_EQ(r.SectorCount, c.SectorCount);
      EXPECT_EQ(r.SectorNumber, c.SectorNumber);
      EXPECT_EQ(r.CylLow, c.CylLow);
      EXPECT_EQ(r.CylHigh, c.CylHigh);
      // The head register tells even from odd only, so drives 1 and 3 both get 0xB0; the full
      // number travels in DriveNumber.
      EXPECT_EQ(r.DriveHead, drive % 2 == 0 ? 0xA0 : 0xB0);
      EXPECT_EQ(r.Command, c.Command);
      EXPECT_EQ(r.DriveNumber, drive);
      EXPECT_EQ(r.BufferSize, c.BufferSize);
      EXPECT_EQ(r.InLength, 32u);
      EXPECT_EQ(r.OutLength, c.OutLength);
      EXPECT_EQ(OpenDeviceCount(), 0);
      // The request and result buffers must be released by the time the call returns.
      EXPECT_EQ(AllocatedBlockCount(), 0);
    }
  }
}

TEST_F(Channel, SectorReadsCopyTheWholeSectorOfTheirDrive) {
  UseDrives();
  for (int drive = 0; drive < 4; ++drive) {
    std::memset(&report, 0xAB, sizeof(report));
    // Row 2 of the table is GetSmartValues. The rows are picked by position here and below, so
    // reordering the table changes what these tests call.
    ASSERT_TRUE(RunOn(drive, kChannelRequests[2].Call));
    EXPECT_EQ(report.Values[0].Id, 194);
    EXPECT_EQ(report.Values[0].Raw[0], 30 + drive);
    EXPECT_EQ(report.Values[1].Id, 0);  // the 0xAB fill is overwritten whole
  }
}

// The result has three values: 1 for a healthy answer, 2 for a crossed threshold and 0 for no
// answer. A refused request and a drive with SMART switched off both give 0.
TEST_F(Channel, StatusTellsAHealthyAnswerFromACrossedThresholdAndFromNoAnswer) {
  struct Case {
    const char* More;
    std::uint8_t Status;
  };
  const Case kCases[] = {
      {", \"status\": \"ok\"", 1},
      {", \"status\": \"failing\"", 2},
      {", \"fail\": [\"status\"]", 0},
      {", \"smart_enabled\": false", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.More);
    // Each case builds its own drive set and component, since the status is part of the drive's
    // profile; the fixture's smart_ stays unused.
    SimulatedDriveSet drives;
    drives.Add("0.json", DriveProfile("M", "S", {}, c.More));
    drives.Use();
    OvixSmart smart(nullptr);
    HANDLE device = OpenDrive(0);
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    EXPECT_EQ(smart.GetSmartStatus(device, 0), c.Status);
    CloseHandle(device);
  }
}

TEST_F(Channel, AFailedRequestLeavesTheCallersRecordUntouched) {
  UseDrives(", \"fail\": [\"read_data\", \"read_thresholds\", \"read_log\", \"identify\"]");
  // Three different fill bytes, so data landing in the wrong record would show as well.
  std::memset(&report, 0x5A, sizeof(report));
  std::memset(&limits, 0x6B, sizeof(limits));
  std::memset(&smartLog, 0x7C, sizeof(smartLog));
  const OvixSmartReport reportBefore = report;
  const OvixSmartLimits limitsBefore = limits;
  const OvixSmartLog logBefore = smartLog;
  // Rows 2, 3 and 4 read the values, the thresholds and the log, each into its shared record.
  EXPECT_FALSE(RunOn(1, kChannelRequests[2].Call));
  EXPECT_FALSE(RunOn(1, kChannelRequests[3].Call));
  EXPECT_FALSE(RunOn(1, kChannelRequests[4].Call));
  EXPECT_EQ(std::memcmp(&report, &reportBefore, sizeof(report)), 0);
  EXPECT_EQ(std::memcmp(&limits, &limitsBefore, sizeof(limits)), 0);
  EXPECT_EQ(std::memcmp(&smartLog, &logBefore, sizeof(smartLog)), 0);

  // GetIdentify is called directly because the table's version fills a local record that the test
  // could not look at afterwards.
  OvixDriveInfo info;
  info.Number = 1;
  info.Model = "kept model";
  info.Serial = "kept serial";
  info.Firmware = "kept";
  // Set to true so that a reset to false on failure would be noticed.
  info.NoModel = true;
  HANDLE device = OpenDrive(1);
  EXPECT_FALSE(smart_->GetIdentify(device, &info));
  CloseHandle(device);
  EXPECT_EQ(info.Model, "kept model");
  EXPECT_EQ(info.Serial, "kept serial");
  EXPECT_EQ(info.Firmware, "kept");
  EXPECT_TRUE(info.NoModel);
  EXPECT_EQ(OpenDeviceCount(), 0);
  EXPECT_EQ(AllocatedBlockCount(), 0);
}

TEST_F(Channel, WithoutBuffersNothingIsSentAndNoBlockStaysTaken) {
  UseDrives();
  // 0: the request buffer is refused; 1: the request buffer is taken and the result buffer refused.
  for (int granted : {0, 1}) {
    for (const RequestCase& c : kChannelRequests) {
      SCOPED_TRACE(std::string(c.Name) + " with " + std::to_string(granted) + " block(s) granted");
      std::memset(&report, 0x11, sizeof(report));
      const OvixSmartReport before = report;
      HANDLE device = OpenDrive(2);
      ASSERT_NE(device, INVALID_HANDLE_VALUE);
      platform::ClearRequestLog();
      // Switched on after the device is open and the log is cleared, and off again right after the
      // call, so that the refusal meets the channel call alone. The argument is the number of
      // allocations still granted; -1 ends the refusals.
      platform::FailVirtualAllocAfter(granted);
      EXPECT_FALSE(c.Call(*smart_, device, 2));
      platform::FailVirtualAllocAfter(-1);
      CloseHandle(device);
      // An empty log shows that both buffers are obtained before anything is sent, even when only
      // the second one is refused.
      EXPECT_TRUE(RequestLog().empty());
      EXPECT_EQ(AllocatedBlockCount(), 0);
      EXPECT_EQ(std::memcmp(&report, &before, sizeof(report)), 0);
    }
  }
}

TEST_F(Channel, DriveMinusOneNamesNoDeviceOnTheNtFamily) {
  UseDrives();
  platform::ClearRequestLog();
  EXPECT_EQ(OpenDrive(-1), INVALID_HANDLE_VALUE);
  // The open was attempted and refused by the platform, not skipped because of the negative
  // number.
  EXPECT_EQ(platform::OpenAttempts(), 1);
  // The profiles are numbered 0 to 3, so 4 is the first number without a drive.
  EXPECT_EQ(OpenDrive(4), INVALID_HANDLE_VALUE);
  EXPECT_EQ(OpenDeviceCount(), 0);
}

TEST_F(Channel, The9xFamilyReachesEveryDriveThroughOneDeviceByItsNumber) {
  UseDrives();
  platform::SetOsFamily(platform::OsFamily::Win9x);
  // 0 and 3 exist, 7 does not, and -1 becomes 255 when cast to a byte.
  for (int drive : {0, 3, 7, -1}) {
    SCOPED_TRACE(drive);
    HANDLE device = OpenDrive(drive);
    ASSERT_NE(device, INVALID_HANDLE_VALUE);  // a missing drive is not caught at the open
    platform::ClearRequestLog();
    std::memset(&report, 0, sizeof(report));
    const bool read = smart_->GetSmartValues(device, static_cast<unsigned char>(drive), &report);
    CloseHandle(device);
    // Since the open succeeds for any number here, a missing drive first shows as a failed read.
    EXPECT_EQ(read, drive >= 0 && drive < 4);
    if (read) {
      EXPECT_EQ(report.Values[0].Raw[0], 30 + drive);
    }
    // The request is logged even when no drive answers, so its path and number can be checked for
    // 7 and -1 too.
    ASSERT_EQ(RequestLog().size(), 1u);
    EXPECT_EQ(RequestLog()[0].Path, "\\\\.\\SMARTVSD");
    EXPECT_EQ(RequestLog()[0].DriveNumber, static_cast<BYTE>(drive));
  }
}

}  // namespace
}  // namespace ovix::testing
