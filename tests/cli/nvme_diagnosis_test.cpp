// Why an NVMe drive cannot be read: the message for each cause, from a backend that fails the way
// the machine's backends do (simulated controllers cannot refuse access), named by the device the
// system gives the controller.
#include <gtest/gtest.h>

#include <memory>

#include "DriveSet.h"
#include "NvmeSnapshot.h"
#include "TestDrives.h"

namespace ovix::cli {
namespace {

using platform::DeviceError;

#ifdef _WIN32
// The test puts a backend with a single controller under a DriveSet, discovers that controller,
// tries to read it and compares the failure text. The backend returns the error chosen for the
// open or for the admin command, so each cause can be set off alone. The device path and the
// advice on rights differ by platform, and the expected messages are built from these two
// constants so that one table of cases serves both.
const std::string kDevice = "\\\\.\\PhysicalDrive1";
const std::string kNeedsPrivilege =
    "access denied; reading the NVMe health log needs Administrator rights: run ovixsmart as Administrator";
#else
const std::string kDevice = "/dev/nvme0";
const std::string kNeedsPrivilege = "access denied; reading the NVMe health log needs root or CAP_SYS_ADMIN";
#endif

// One controller whose open or admin commands fail as told.
class FailingNvmeBackend final : public platform::DeviceBackend {
 public:
  // DeviceError::None for either step lets that step succeed, so a case picks the point at which
  // the read stops.
  FailingNvmeBackend(DeviceError openError, DeviceError commandError)
      : openError_(openError), commandError_(commandError) {}
  platform::DeviceOpenResult Open(std::size_t) override { return {DeviceError::NotFound, 0}; }
  // No ATA drives are offered, and the ATA calls answer with errors, so whatever the test sees
  // comes from the NVMe side.
  std::vector<platform::AtaDriveEntry> ListAtaDrives() override { return {}; }
  platform::DeviceOpenResult OpenAta(const std::string&) override { return {DeviceError::NotFound, 0}; }
  platform::AtaReply Execute(std::uint64_t, const platform::AtaCommand&) override {
    return {DeviceError::InvalidParameter, {}, {}, {}, {}};
  }
  void Close(std::uint64_t) override {}
  // The path reported here is the one expected in brackets after "nvme0" in each message.
  std::vector<platform::NvmeControllerInfo> ListNvmeControllers() override { return {{kDevice, "M", "S", "F"}}; }
  platform::DeviceOpenResult OpenNvme(std::size_t) override { return {openError_, 1}; }
  // The controller status is 0 and there is no data, so the device error is the one sign of
  // failure in the reply.
  platform::NvmeReply ExecuteNvme(std::uint64_t, platform::NvmeAdminRequest) override {
    return {commandError_, 0, {}};
  }

 private:
  DeviceError openError_;
  DeviceError commandError_;
};

TEST(NvmeDiagnosis, EachCauseHasItsMessageNamingTheDevice) {
  struct Case {
    const char* What;
    DeviceError OpenError;
    DeviceError CommandError;
    std::string Message;
  };
  // Lack of privilege reads the same whether it shows at the open or at the first command. A
  // missing device gets the plain error number instead, because advice about rights would mislead
  // there.
  const Case kCases[] = {
      {"open refused for lack of privilege", DeviceError::AccessDenied, DeviceError::None,
       "nvme0 (" + kDevice + "): " + kNeedsPrivilege},
      {"command refused for lack of privilege", DeviceError::None, DeviceError::AccessDenied,
       "nvme0 (" + kDevice + "): " + kNeedsPrivilege},
      {"disk gone", DeviceError::NotFound, DeviceError::None, "nvme0 (" + kDevice + ") cannot be opened (error 2)"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.What);
    drives::DriveSet set(std::make_shared<FailingNvmeBackend>(c.OpenError, c.CommandError));
    const std::vector<nvme::NvmeDrive> drives = nvme::DiscoverNvmeDrives(set);
    // drives[0] is read below, so the test must stop here if discovery found nothing.
    ASSERT_EQ(drives.size(), 1u);
    std::string failure;
    EXPECT_FALSE(TryReadNvme(set, drives[0], failure));
    EXPECT_EQ(failure, c.Message);
  }
}

}  // namespace
}  // namespace ovix::cli
