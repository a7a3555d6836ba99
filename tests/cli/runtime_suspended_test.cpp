// Runtime-suspended disks (Linux runtime power management) over a fake sysfs tree: the read of
// watch and of metrics asks sysfs, not the disk, and sends it nothing under any --power-mode but
// never; metrics and the skip note report the mode as runtime-suspended.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "AtaSectors.h"
#include "Commands.h"
#include "SgDriveBackend.h"
#include "TestDrives.h"
#include "ToolDrives.h"
#include "watch/DriveObserver.h"

namespace ovix::cli {
namespace {

// The ATA Information VPD page the kernel keeps: IDENTIFY data at byte 60, so that discovery
// knows the disk without a command.
std::string AtaInformationPage(const std::string& serial) {
  std::string page(572, '\0');
  page[1] = static_cast<char>(0x89);
  page[56] = static_cast<char>(0xEC);
  platform::AtaIdentifySector identify{};
  platform::StoreAtaString(identify.Model, sizeof identify.Model, "MODEL");
  platform::StoreAtaString(identify.Serial, sizeof identify.Serial, serial);
  const platform::AtaSector sector = platform::ToSector(identify);
  std::memcpy(page.data() + 60, sector.data(), sector.size());
  return page;
}

class RuntimeSuspended : public ::testing::Test {
 protected:
  void SetUp() override {
    AddDisk("sda", "suspended", "SA");
    AddDisk("sdb", "active", "SB");
    platform::SgDriveSettings settings;
    settings.sysfsRoot = sysfs_.Path();
    settings.devRoot = dev_.Path();
    // Every SG_IO is counted by disk and fails: only whether a disk was asked at all matters.
    settings.sgIo = [this](int fd, sg_io_hdr_t&) {
      char link[4096] = {};
      const ssize_t length = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link - 1);
      ++sent_[std::filesystem::path(std::string(link, length > 0 ? length : 0)).filename().string()];
      return EIO;
    };
    set_ = std::make_shared<drives::DriveSet>(platform::MakeSgDriveBackend(settings));
  }

  void AddDisk(const std::string& name, const std::string& runtimeStatus, const std::string& serial) {
    const auto device = std::filesystem::path(sysfs_.Path()) / "block" / name / "device";
    std::filesystem::create_directories(device / "power");
    ovix::testing::WriteFileBytes((device / "vendor").string(), "ATA     \n");
    ovix::testing::WriteFileBytes((device / "vpd_pg89").string(), AtaInformationPage(serial));
    ovix::testing::WriteFileBytes((device / "power" / "runtime_status").string(), runtimeStatus + "\n");
    ovix::testing::WriteFileBytes(dev_.File(name), "");
  }

  ovix::testing::TempDir sysfs_;
  ovix::testing::TempDir dev_;
  std::map<std::string, int> sent_;
  std::shared_ptr<drives::DriveSet> set_;
};

TEST_F(RuntimeSuspended, WatchsReadLeavesTheDiskAloneUnderEveryPolicyButNever) {
  ToolDrives drives(set_, "", std::nullopt);
  ASSERT_EQ(drives.DriveCount(), 2);
  for (const drives::PowerPolicy policy :
       {drives::PowerPolicy::Sleep, drives::PowerPolicy::Standby, drives::PowerPolicy::Idle}) {
    drives.SetPolicy(policy);
    const DriveRead read = ReadDrive(drives, 0, false);
    EXPECT_TRUE(read.Skipped);
    EXPECT_EQ(read.Power, drives::PowerMode::RuntimeSuspended);
    EXPECT_EQ(sent_["sda"], 0);
    EXPECT_EQ(DescribeSkip(0, drives.Read(0).Reading, policy),
              "drive 0 not read: it is runtime-suspended, which --power-mode " +
                  std::string(policy == drives::PowerPolicy::Sleep     ? "sleep"
                              : policy == drives::PowerPolicy::Standby ? "standby"
                                                                       : "idle") +
                  " leaves alone");
  }
  EXPECT_EQ(sent_["sda"], 0);
  drives.SetPolicy(drives::PowerPolicy::Sleep);
  EXPECT_FALSE(ReadDrive(drives, 1, false).Skipped);  // an active disk is asked
  EXPECT_GT(sent_["sdb"], 0);
  drives.SetPolicy(drives::PowerPolicy::Never);
  EXPECT_FALSE(ReadDrive(drives, 0, false).Skipped);  // never: the disk is opened and asked
  EXPECT_GT(sent_["sda"], 0);
}

TEST_F(RuntimeSuspended, MetricsSendNothingAndReportTheMode) {
  ToolDrives drives(set_, "", std::nullopt);
  Options options;
  options.Command = "metrics";
  drives.SetPolicy(PolicyFor(options));
  std::ostringstream out;
  std::ostringstream err;
  RequestTrace trace(false, err);
  CommandContext context{options, drives, out, err, trace};
  RunMetrics(context);
  EXPECT_EQ(sent_["sda"], 0);
  EXPECT_NE(out.str().find("ovixsmart_power_mode{device=\"0\",serial=\"SA\",mode=\"runtime-suspended\"} 1\n"),
            std::string::npos)
      << out.str();
  EXPECT_EQ(out.str().find("device=\"1\",serial=\"SB\",mode=\"runtime-suspended\""), std::string::npos) << out.str();
}

}  // namespace
}  // namespace ovix::cli
