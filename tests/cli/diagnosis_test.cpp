// Why a drive cannot be read: the message for each cause. The simulated drives cannot refuse
// access, so the privilege message is checked here, on the failures the real backends give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DriveDiagnosis.h"

namespace ovix::cli {
namespace {

using drives::FailureKind;
using drives::ReadFailure;
using drives::AtaRequest;
using platform::DeviceError;

// One failure and the two texts expected for it: unreadable is compared with the result of
// DescribeUnreadableDrive, refused with that of DescribeRefusedCommand.
struct Case {
  const char* what;
  ReadFailure failure;
  std::string unreadable;
  std::string refused;
};

#ifdef _WIN32
// The tail shared by the per-drive messages and the no-drive ones. Its wording depends on the
// platform, so the expectations below append this constant instead of spelling out either text.
const std::string kNeedsRoot =
    "access denied; reading S.M.A.R.T. data needs Administrator rights: run ovixsmart as Administrator";
#else
const std::string kNeedsRoot = "access denied; reading S.M.A.R.T. data needs root or CAP_SYS_RAWIO";
#endif

// Builds a failure from its parts. foundSerial matters for a changed drive; the other cases leave
// it empty.
ReadFailure Failure(AtaRequest step, FailureKind kind, DeviceError error, const std::string& foundSerial = "") {
  ReadFailure failure;
  failure.Step = step;
  failure.Kind = kind;
  failure.Error = error;
  failure.FoundSerial = foundSerial;
  return failure;
}

std::vector<Case> Cases() {
  // Expected from both functions: once another drive is behind the id, it makes no difference
  // whether a read or a command was attempted.
  const std::string changed = "drive 1 changed: its device now holds another drive (serial \"NEW-1\"); nothing was read";
  // The two texts differ in one row, the aborted S.M.A.R.T. read, where the drive opened but
  // turned the request down. The first two rows fail at different steps, opening and IDENTIFY, and
  // still expect the same privilege message.
  return {
      {"open refused for lack of privilege", Failure(AtaRequest::OpenDevice, FailureKind::AccessDenied, DeviceError::AccessDenied),
       "drive 1: " + kNeedsRoot, "drive 1: " + kNeedsRoot},
      {"opened, but a command refused", Failure(AtaRequest::Identify, FailureKind::AccessDenied, DeviceError::AccessDenied),
       "drive 1: " + kNeedsRoot, "drive 1: " + kNeedsRoot},
      {"device not ready", Failure(AtaRequest::OpenDevice, FailureKind::NotReady, DeviceError::NotReady),
       "drive 1 cannot be opened: device not ready (error 21)", "drive 1 cannot be opened: device not ready (error 21)"},
      {"gone since discovery", Failure(AtaRequest::OpenDevice, FailureKind::Gone, DeviceError::NotFound),
       "drive 1 cannot be opened: no such device (error 2)", "drive 1 cannot be opened: no such device (error 2)"},
      {"opens but does not answer", Failure(AtaRequest::SmartReadData, FailureKind::Aborted, DeviceError::DriveAborted),
       "drive 1 does not answer S.M.A.R.T. requests", "drive 1 did not accept the short self-test"},
      {"another drive behind the id", Failure(AtaRequest::Identify, FailureKind::DriveChanged, DeviceError::None, "NEW-1"),
       changed, changed},
  };
}

TEST(DriveDiagnosis, EachCauseHasItsMessage) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DescribeUnreadableDrive(1, c.failure), c.unreadable);
    // The last argument names the command for the message. It shows up in the aborted row, as
    // "drive 1 did not accept the short self-test"; the other rows expect the cause alone.
    EXPECT_EQ(DescribeRefusedCommand(1, c.failure, "the short self-test"), c.refused);
  }
  // The flag says whether access was denied during the search. The folder stays in the message
  // either way; the privilege text is added when the flag is set.
  EXPECT_EQ(DescribeNoDriveFound("/x", true), "no drive found in /x: " + kNeedsRoot);
  EXPECT_EQ(DescribeNoDriveFound("/x", false), "no drive found in /x");
}

// Without a folder the message names what was searched on the machine and offers the samples,
// unless the cause is known.
TEST(DriveDiagnosis, NoDriveOnTheMachineSaysWhereItLooked) {
#ifdef _WIN32
  const std::string searched = "looked for ATA and NVMe disks (PhysicalDrive0 to PhysicalDrive255)";
#else
  const std::string searched = "looked for SCSI/ATA disks (/dev/sd*) and NVMe controllers (/dev/nvme*)";
#endif
  // An empty folder name stands for a search of the machine itself. With the flag set, the
  // privilege text replaces both the searched places and the --sample hint.
  EXPECT_EQ(DescribeNoDriveFound("", false), "no drive found: " + searched + "; --sample shows the bundled sample drives");
  EXPECT_EQ(DescribeNoDriveFound("", true), "no drive found: " + kNeedsRoot);
}

}  // namespace
}  // namespace ovix::cli
