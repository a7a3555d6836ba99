// Why a drive cannot be read: the message for each cause. The simulated drives cannot refuse
// access, so the privilege message is checked here, on the probe results the real backend gives.
#include <gtest/gtest.h>

#include "DriveDiagnosis.h"

namespace ovix::cli {
namespace {

struct Case {
  const char* what;
  DriveProbe probe;
  std::string unreadable;
  std::string refused;
  std::string noDrive;
};

#ifdef _WIN32
const std::string kNeedsRoot =
    "access denied; reading S.M.A.R.T. data needs Administrator rights: run ovixsmart as Administrator";
#else
const std::string kNeedsRoot = "access denied; reading S.M.A.R.T. data needs root or CAP_SYS_RAWIO";
#endif

const Case kCases[] = {
    {"open refused for lack of privilege", {false, ERROR_ACCESS_DENIED, false}, "drive 1: " + kNeedsRoot,
     "drive 1: " + kNeedsRoot, "no drive found in /x: " + kNeedsRoot},
    {"opened, but a request refused", {true, ERROR_SUCCESS, true}, "drive 1: " + kNeedsRoot, "drive 1: " + kNeedsRoot,
     "no drive found in /x: " + kNeedsRoot},
    {"device not ready", {false, ERROR_NOT_READY, false}, "drive 1 cannot be opened: device not ready (error 21)",
     "drive 1 cannot be opened: device not ready (error 21)", "no drive found in /x"},
    {"no such device", {false, ERROR_FILE_NOT_FOUND, false}, "drive 1 cannot be opened: no such device (error 2)",
     "drive 1 cannot be opened: no such device (error 2)", "no drive found in /x"},
    {"an error without a name", {false, 4242, false}, "drive 1 cannot be opened: error 4242",
     "drive 1 cannot be opened: error 4242", "no drive found in /x"},
    {"opens but does not answer", {true, ERROR_SUCCESS, false}, "drive 1 does not answer S.M.A.R.T. requests",
     "drive 1 did not accept the short self-test", "no drive found in /x"},
};

TEST(DriveDiagnosis, EachCauseHasItsMessage) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DescribeUnreadableDrive(1, c.probe), c.unreadable);
    EXPECT_EQ(DescribeRefusedCommand(1, c.probe, "the short self-test"), c.refused);
    EXPECT_EQ(DescribeNoDriveFound("/x", c.probe), c.noDrive);
  }
}

// Without a folder the message names what was searched on the machine and offers the samples,
// unless the cause is known.
TEST(DriveDiagnosis, NoDriveOnTheMachineSaysWhereItLooked) {
#ifdef _WIN32
  const std::string searched = "looked for ATA and NVMe disks (PhysicalDrive0 to PhysicalDrive255)";
#else
  const std::string searched = "looked for SCSI/ATA disks (/dev/sd*) and NVMe controllers (/dev/nvme*)";
#endif
  EXPECT_EQ(DescribeNoDriveFound("", {false, ERROR_FILE_NOT_FOUND, false}),
            "no drive found: " + searched + "; --sample shows the bundled sample drives");
  EXPECT_EQ(DescribeNoDriveFound("", {false, ERROR_ACCESS_DENIED, false}), "no drive found: " + kNeedsRoot);
}

TEST(DriveDiagnosis, RequestsCountOnlyOnTheDrivesOwnPathAndOnlyWhenDenied) {
  ovix::platform::DeviceRequest denied;
  denied.Path = OvixDevicePath(3);
  denied.Succeeded = false;
  denied.Error = ERROR_ACCESS_DENIED;
  ovix::platform::DeviceRequest otherFailure = denied;
  otherFailure.Error = ERROR_IO_DEVICE;

  EXPECT_TRUE(ProbeDrive(3, {otherFailure, denied}).RequestDenied);
  EXPECT_FALSE(ProbeDrive(4, {denied}).RequestDenied);
  EXPECT_FALSE(ProbeDrive(3, {otherFailure}).RequestDenied);
  EXPECT_EQ(OvixDevicePath(3), "\\\\.\\PhysicalDrive3");
}

}  // namespace
}  // namespace ovix::cli
