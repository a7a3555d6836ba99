// Which sysfs block devices become physical drives, and in which order.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SysfsDiskList.h"
#include "TestDrives.h"

namespace ovix::platform {
namespace {

using ovix::testing::TempDir;
using ovix::testing::WriteFileBytes;

// A fake /sys with block devices whose attributes the test chooses.
class FakeSysfs {
 public:
  void Disk(const std::string& name, const std::string& attribute, const std::string& value) {
    const std::filesystem::path dir = std::filesystem::path(root_.Path()) / "block" / name / attribute;
    std::filesystem::create_directories(dir.parent_path());
    WriteFileBytes(dir.string(), value);
  }
  void AtaDisk(const std::string& name) { Disk(name, "device/vendor", "ATA     \n"); }
  void Bare(const std::string& name) { std::filesystem::create_directories(Block() / name); }
  std::filesystem::path Block() const { return std::filesystem::path(root_.Path()) / "block"; }
  const std::string& Root() const { return root_.Path(); }

 private:
  TempDir root_;
};

TEST(KernelDiskNameOrder, LettersCountLikeTheKernelNamesDisks) {
  const std::vector<std::string> sorted = {"hda", "hdb", "sda", "sdb", "sdz", "sdaa", "sdab", "sdaz", "sdba", "sdzz", "sdaaa"};
  for (std::size_t i = 0; i + 1 < sorted.size(); ++i) {
    EXPECT_TRUE(KernelDiskNameLess(sorted[i], sorted[i + 1])) << sorted[i] << " < " << sorted[i + 1];
    EXPECT_FALSE(KernelDiskNameLess(sorted[i + 1], sorted[i])) << sorted[i + 1] << " !< " << sorted[i];
  }
  EXPECT_FALSE(KernelDiskNameLess("sdc", "sdc"));
}

TEST(ListAtaDisks, NumbersLibataDisksInKernelOrderAcrossTheAlphabetRollover) {
  FakeSysfs sysfs;
  // Made out of order, so that directory order cannot pass for sorting.
  for (const char* name : {"sdaa", "sdb", "sdz", "sda", "sdab"}) sysfs.AtaDisk(name);
  EXPECT_EQ(ListAtaDisks(sysfs.Root()), (std::vector<std::string>{"sda", "sdb", "sdz", "sdaa", "sdab"}));
}

TEST(ListAtaDisks, DisksWithoutAtaTranslationGetNoNumberAndLeaveNoGap) {
  FakeSysfs sysfs;
  sysfs.AtaDisk("sdc");
  sysfs.Disk("sda", "device/vendor", "QEMU    \n");      // plain SCSI disk
  sysfs.Disk("sdb", "device/vendor", "Generic \n");      // USB storage
  sysfs.Disk("sdd", "device/vendor", "ATAPI   \n");      // not exactly ATA
  sysfs.Disk("vda", "device/vendor", "0x1af4\n");        // virtio
  sysfs.Disk("nvme0n1", "device/model", "Some NVMe\n");
  sysfs.Disk("sr0", "device/vendor", "ATA     \n");      // optical: not a disk name
  sysfs.Disk("hda", "device/media", "disk\n");
  sysfs.Disk("hdc", "device/media", "cdrom\n");
  sysfs.Disk("sd1", "device/vendor", "ATA     \n");      // not a whole-disk name
  sysfs.Disk("sdE", "device/vendor", "ATA     \n");
  sysfs.Bare("loop0");
  sysfs.Bare("sde");                                     // no device attributes at all
  sysfs.AtaDisk("sdf");
  EXPECT_EQ(ListAtaDisks(sysfs.Root()), (std::vector<std::string>{"hda", "sdc", "sdf"}));
}

TEST(ListAtaDisks, HostileOrMissingTreesGiveADefinedList) {
  FakeSysfs sysfs;
  sysfs.AtaDisk("sdb");
  // A FIFO as the vendor attribute must not block the enumeration.
  std::filesystem::create_directories(sysfs.Block() / "sda" / "device");
  ASSERT_EQ(::mkfifo((sysfs.Block() / "sda" / "device" / "vendor").c_str(), 0600), 0);
  // A vendor far longer than any real one, starting like the real one.
  sysfs.Disk("sdc", "device/vendor", "ATA" + std::string(100000, ' ') + "x");
  // A folder where the attribute should be.
  std::filesystem::create_directories(sysfs.Block() / "sdd" / "device" / "vendor");
  sysfs.Disk("sde", "device/vendor", "");
  EXPECT_EQ(ListAtaDisks(sysfs.Root()), (std::vector<std::string>{"sdb"}));
  EXPECT_TRUE(ListAtaDisks(sysfs.Root() + "/missing").empty());
}

}  // namespace
}  // namespace ovix::platform

namespace ovix::platform {
namespace {

// The kernel's runtime power-management state of a disk: only suspended and suspending count.
TEST(SysfsRuntimeStatus, SuspendedAndSuspendingOnly) {
  const TempDir sysfs;
  const std::pair<const char*, bool> cases[] = {
      {"suspended\n", true}, {"suspending\n", true}, {"active\n", false}, {"resuming\n", false},
      {"unsupported\n", false}, {"", false}, {"suspended-ish\n", false},
  };
  int number = 0;
  for (const auto& [status, suspended] : cases) {
    const std::string disk = "sd" + std::string(1, static_cast<char>('a' + number++));
    const auto power = std::filesystem::path(sysfs.Path()) / "block" / disk / "device" / "power";
    std::filesystem::create_directories(power);
    WriteFileBytes((power / "runtime_status").string(), status);
    EXPECT_EQ(IsRuntimeSuspended(sysfs.Path(), disk), suspended) << status;
  }
  EXPECT_FALSE(IsRuntimeSuspended(sysfs.Path(), "sdz"));  // no such file
}

}  // namespace
}  // namespace ovix::platform
