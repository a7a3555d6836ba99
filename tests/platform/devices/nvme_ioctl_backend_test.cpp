// The Linux NVMe path behind the platform contract, on a fake sysfs and /dev with the admin ioctl
// replaced by a scripted controller: which controllers are found and in what order, the command
// records sent for a health read, and how failures come back.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DeviceSelection.h"
#include "NvmeRecords.h"
#include "OvixPlatform.h"
#include "SgDriveBackend.h"
#include "TestDrives.h"

namespace ovix::platform {
namespace {

using ovix::testing::TempDir;
using ovix::testing::WriteFileBytes;

// Checks the platform's NVMe calls against a temporary sysfs tree and /dev directory, with a
// scripted function in place of the admin ioctl. SetUp lays out three controllers and installs the
// backend; a ReadNvmePages call then reaches Serve, which records the command in sent_ and answers
// as outcome_ says. Tests therefore set outcome_ before a read and look at sent_ or the returned
// pages after it. A controller is named by its position in the sorted listing, so index 1 is nvme2
// and index 2 is nvme10.
struct SentCommand {
  std::string controller;  // the /dev file it went to
  LinuxNvmeAdminCommand record;
};

class NvmeIoctlBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Created out of order and with a two-digit number: sorting by text would give nvme0, nvme10,
    // nvme2, sorting by number gives 0, 2, 10.
    AddController("nvme10", "TEN");
    AddController("nvme2", "TWO");
    AddController("nvme0", "ZERO     \n");
    // Not controllers: a namespace, a subsystem link name, a stray word.
    std::filesystem::create_directories(std::filesystem::path(sysfs_.Path()) / "class" / "nvme" / "nvme0n1");
    std::filesystem::create_directories(std::filesystem::path(sysfs_.Path()) / "class" / "nvme" / "nvme-subsys0");
    std::filesystem::create_directories(std::filesystem::path(sysfs_.Path()) / "class" / "nvme" / "nvmex");
    SgDriveSettings settings;
    settings.sysfsRoot = sysfs_.Path();
    settings.devRoot = dev_.Path();
    settings.sgIo = [](int, sg_io_hdr_t&) { return EIO; };
    settings.nvmeAdmin = [this](int fd, LinuxNvmeAdminCommand& command) { return Serve(fd, command); };
    InstallDeviceBackend(MakeSgDriveBackend(settings));
  }
  void TearDown() override { UseSimulatedDrives(noDrives_.Path()); }

  void AddController(const std::string& name, const std::string& model) {
    const auto dir = std::filesystem::path(sysfs_.Path()) / "class" / "nvme" / name;
    std::filesystem::create_directories(dir);
    WriteFileBytes((dir / "model").string(), model);
    WriteFileBytes((dir / "serial").string(), "SN-" + name + "  \n");
    WriteFileBytes((dir / "firmware_rev").string(), "1.0\n");
    WriteFileBytes(dev_.File(name), "");
  }

  // Returns 0 for success, a negative errno for a failed call or a positive NVMe status, whichever
  // outcome_ holds.
  int Serve(int fd, LinuxNvmeAdminCommand& command) {
    char link[4096] = {};
    // The backend passes only a descriptor, so its /proc link tells which file was opened.
    // readlink adds no terminator, hence the explicit length; a failure (-1) gives an empty name.
    const ssize_t length = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link - 1);
    // Recorded before outcome_ is looked at, so failed commands are in sent_ too.
    sent_.push_back({std::filesystem::path(std::string(link, length > 0 ? length : 0)).filename().string(), command});
    if (outcome_ != 0) return outcome_;
    // The controller fills the buffer: a marker at both ends of the page.
    auto* data = reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(command.addr));
    data[0] = 0xA1;
    // Index 4095 for identify and 511 for the log; a buffer that came back short would lose this
    // marker.
    data[command.dataLength - 1] = 0xB2;
    return 0;
  }

  TempDir sysfs_;
  TempDir dev_;
  TempDir noDrives_;
  std::vector<SentCommand> sent_;
  int outcome_ = 0;
};

// Pages come back in the order asked for: index 0 is identify, index 1 the health log.
constexpr NvmePage kHealthRead[] = {NvmePage::IdentifyController, NvmePage::HealthLog};

TEST_F(NvmeIoctlBackendTest, ControllersAreListedInNumberOrderWithTrimmedIdentification) {
  const std::vector<NvmeControllerEntry> controllers = NvmeControllers();
  ASSERT_EQ(controllers.size(), 3u);
  EXPECT_EQ(controllers[0].OsName, dev_.Path() + "/nvme0");
  EXPECT_EQ(controllers[0].Model, "ZERO");
  EXPECT_EQ(controllers[0].Serial, "SN-nvme0");
  EXPECT_EQ(controllers[0].Firmware, "1.0");
  EXPECT_EQ(controllers[1].OsName, dev_.Path() + "/nvme2");
  EXPECT_EQ(controllers[2].OsName, dev_.Path() + "/nvme10");
}

TEST_F(NvmeIoctlBackendTest, AHealthReadSendsIdentifyThenTheHealthLogToTheControllerItNames) {
  const NvmeRead read = ReadNvmePages(1, kHealthRead);
  ASSERT_EQ(read.OpenError, ERROR_SUCCESS);
  ASSERT_EQ(sent_.size(), 2u);
  for (const SentCommand& sent : sent_) EXPECT_EQ(sent.controller, "nvme2");

  const LinuxNvmeAdminCommand& identify = sent_[0].record;
  EXPECT_EQ(identify.opcode, 0x06);
  EXPECT_EQ(identify.nsid, 0u);
  EXPECT_EQ(identify.cdw10, 1u);
  EXPECT_EQ(identify.dataLength, 4096u);
  const LinuxNvmeAdminCommand& log = sent_[1].record;
  EXPECT_EQ(log.opcode, 0x02);
  EXPECT_EQ(log.nsid, 0xFFFFFFFFu);
  // The low half names log page 02h, the high half the length in dwords minus one: 512 / 4 - 1 =
  // 127 = 0x7F.
  EXPECT_EQ(log.cdw10, 0x007F0002u);
  EXPECT_EQ(log.dataLength, 512u);
  for (const SentCommand& sent : sent_) {
    EXPECT_EQ(sent.record.flags | sent.record.cdw11 | sent.record.cdw12 | sent.record.metadataLength, 0u);
    EXPECT_EQ(sent.record.metadata, 0u);
  }

  ASSERT_EQ(read.Pages.size(), 2u);
  ASSERT_EQ(read.Pages[0].Data.size(), 4096u);
  EXPECT_EQ(read.Pages[0].Data.front(), 0xA1);
  EXPECT_EQ(read.Pages[0].Data.back(), 0xB2);
  ASSERT_EQ(read.Pages[1].Data.size(), 512u);
  EXPECT_EQ(read.Pages[1].Data.back(), 0xB2);
}

TEST_F(NvmeIoctlBackendTest, FailuresComeBackAsTheirErrors) {
  struct Case {
    int outcome;
    DWORD error;
    std::uint16_t status;
  };
  // A negative outcome turns into an error with status 0; a positive one is kept unchanged as the
  // status beside ERROR_IO_DEVICE.
  const Case kCases[] = {
      {-EACCES, ERROR_ACCESS_DENIED, 0},  // no CAP_SYS_ADMIN for the log
      {-EPERM, ERROR_ACCESS_DENIED, 0},
      {0x4002, ERROR_IO_DEVICE, 0x4002},  // the controller failed the command (status field, DNR set)
  };
  for (const Case& c : kCases) {
    outcome_ = c.outcome;
    const NvmeRead read = ReadNvmePages(0, kHealthRead);
    // Both entries exist although each command failed: an error is carried in its own page and
    // does not shorten the list.
    ASSERT_EQ(read.Pages.size(), 2u);
    EXPECT_EQ(read.Pages[1].Error, c.error) << c.outcome;
    EXPECT_EQ(read.Pages[1].Status, c.status) << c.outcome;
    EXPECT_TRUE(read.Pages[1].Data.empty());
  }
}

TEST_F(NvmeIoctlBackendTest, AControllerOutOfRangeOrWithoutDeviceNodeFailsToOpen) {
  EXPECT_EQ(ReadNvmePages(3, kHealthRead).OpenError, ERROR_FILE_NOT_FOUND);
  // The sysfs entry stays, so index 1 still means nvme2 and does not slide on to nvme10.
  std::filesystem::remove(dev_.File("nvme2"));
  EXPECT_EQ(ReadNvmePages(1, kHealthRead).OpenError, ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(sent_.empty());
}

TEST_F(NvmeIoctlBackendTest, EveryCommandIsLogged) {
  // Drops entries left by earlier reads, so the count of two below is this read's alone.
  ClearNvmeRequestLog();
  outcome_ = -EACCES;
  ReadNvmePages(2, kHealthRead);
  const std::vector<NvmeRequest> log = NvmeRequestLog();
  // Two entries although identify was refused: the health log is still tried after the first page
  // fails.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].Controller, 2u);
  EXPECT_EQ(log[0].Page, NvmePage::IdentifyController);
  EXPECT_EQ(log[1].Page, NvmePage::HealthLog);
  EXPECT_FALSE(log[1].Succeeded);
  EXPECT_EQ(log[1].Error, ERROR_ACCESS_DENIED);
}

}  // namespace
}  // namespace ovix::platform
