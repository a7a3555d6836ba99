// Disks behind USB bridges through the tool, over a fake sysfs tree and a scripted SG_IO: list
// names the bridge and the type in use (and lists the other disks as before), a bridge that passes
// nothing is probed once with IDENTIFY alone, remembered in the state folder, and show says in one
// line why the disk cannot be read; --device-type and the memory file decide the type.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "AtaSectors.h"
#include "Commands.h"
#include "FileOutput.h"
#include "SgDriveBackend.h"
#include "TestDrives.h"
#include "ToolDrives.h"
#include "UsbBridgeFacts.h"
#include "UsbBridgePolicy.h"

namespace ovix::cli {
namespace {

namespace fs = std::filesystem;
using ovix::testing::TempDir;
using ovix::testing::WriteFileBytes;

// Builds 572 bytes: a 60-byte header and the 512-byte IDENTIFY sector behind it. Byte 1 carries
// the page code 0x89 and byte 56 the IDENTIFY DEVICE opcode 0xEC. The firmware field stays zero,
// which is why the list shows no firmware for this disk.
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

// SetUp only lays out the tree, with sda as a plain ATA disk and sdb behind a USB bridge; nothing
// is discovered until a test calls Run. A test can therefore change options_, the memory file or
// the tree first. The backend's callback captures the fixture, so the drives Run returns must not
// outlive it.
class UsbBridges : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path ata = fs::path(sysfs_.Path()) / "devices/pci0/ata1/host0/target0:0:0/0:0:0:0";
    fs::create_directories(ata);
    WriteFileBytes((ata / "vendor").string(), "ATA     \n");
    WriteFileBytes((ata / "vpd_pg89").string(), AtaInformationPage("SA"));
    Link("sda", ata);
    // QEMU's usb-storage device: its bridge rejects every ATA command block.
    const fs::path usb = fs::path(sysfs_.Path()) / "devices/pci0/usb1/1-1";
    // The SCSI device sits four levels below the USB device that holds the ID files, so the bridge
    // is found only by going up from the link's target. It gets no vpd_pg89, so unlike sda it
    // can't be identified from sysfs alone.
    const fs::path lun = usb / "1-1:1.0/host6/target6:0:0/6:0:0:0";
    fs::create_directories(lun);
    WriteFileBytes((usb / "idVendor").string(), "46f4\n");
    WriteFileBytes((usb / "idProduct").string(), "0001\n");
    WriteFileBytes((usb / "bcdDevice").string(), "0000\n");
    WriteFileBytes((lun / "vendor").string(), "QEMU    \n");
    Link("sdb", lun);
    // The bridge memory lands in a temporary folder that lasts for the whole test, so a second Run
    // sees what the first one stored.
    options_.StateFolder = state_.Path();
  }

  // Makes block/<name>/device a symlink into the device tree, plus an ordinary empty file as the
  // device node. That file can be opened without a real disk, and its name is what the SG_IO
  // callback later recovers.
  void Link(const std::string& name, const fs::path& target) {
    fs::create_directories(fs::path(sysfs_.Path()) / "block" / name);
    fs::create_directory_symlink(target, fs::path(sysfs_.Path()) / "block" / name / "device");
    WriteFileBytes(dev_.File(name), "");
  }

  // A fresh run: a new backend over the same tree, with the options' bridge choices.
  std::unique_ptr<ToolDrives> Run() {
    platform::SgDriveSettings settings;
    settings.sysfsRoot = sysfs_.Path();
    settings.devRoot = dev_.Path();
    // The callback gets only a descriptor, so it finds the disk through /proc/self/fd. readlink
    // adds no terminator, hence the explicit length; a failed call gives an empty name rather than
    // a negative length.
    settings.sgIo = [this](int fd, sg_io_hdr_t& io) {
      char link[4096] = {};
      const ssize_t length = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link - 1);
      const std::string disk = fs::path(std::string(link, length > 0 ? length : 0)).filename().string();
      sent_[disk].push_back(io.cmdp[0]);
      // Status 0x02 is CHECK CONDITION. The 18 sense bytes are in fixed format (0x70), with sense
      // key 5, illegal request, and additional code 0x20, invalid command operation code.
      if (disk == "sdb") {
        static const std::uint8_t kInvalidOpcode[] = {0x70, 0, 0x05, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x20, 0, 0, 0, 0, 0};
        io.status = 0x02;
        std::memcpy(io.sbp, kInvalidOpcode, sizeof kInvalidOpcode);
        io.sb_len_wr = sizeof kInvalidOpcode;
      }
      // Zero means the ioctl itself worked; sdb's refusal travels in the SCSI status and sense.
      // For sda nothing is filled in, so its commands go through without returning data.
      return 0;
    };
    auto backend = platform::MakeSgDriveBackend(settings);
    // The choices must reach the backend before the drive set takes it over: discovery has already
    // sent its commands by the time Run returns, and the type decides which ones.
    UseBridgeOptions(options_);
    ApplyBridgeOptions(*backend);
    return std::make_unique<ToolDrives>(std::make_shared<drives::DriveSet>(std::move(backend)), "", std::nullopt);
  }

  std::string List(ToolDrives& drives) {
    std::ostringstream out;
    std::ostringstream err;
    RequestTrace trace(false, err);
    CommandContext context{options_, drives, out, err, trace};
    RunList(context);
    return out.str();
  }

  TempDir sysfs_;
  TempDir dev_;
  TempDir state_;
  Options options_;
  // First command byte of each SG_IO, in order, by disk. It keeps growing over several runs, so a
  // test that wants only the next run's commands clears it first.
  std::map<std::string, std::vector<std::uint8_t>> sent_;
};

TEST_F(UsbBridges, ABridgeThatPassesNothingIsProbedOnceAndNamedInListAndShow) {
  std::unique_ptr<ToolDrives> drives = Run();
  ASSERT_EQ(drives->DriveCount(), 2) << "the disk behind the bridge is listed although it answers nothing";
  // Discovery's IDENTIFY is the probe: (16), then (12), and nothing else.
  EXPECT_EQ(sent_["sdb"], (std::vector<std::uint8_t>{0x85, 0xA1}));
  const std::string list = List(*drives);
  EXPECT_NE(list.find("Bridge"), std::string::npos) << list;
  EXPECT_NE(list.find("usb 46f4:0001 none\n"), std::string::npos) << list;

  const AtaDriveRead read = drives->Read(1);
  EXPECT_FALSE(read.Tests);
  EXPECT_EQ(drives->DescribeReadFailure(read),
            "drive 1 (" + dev_.File("sdb") + ") cannot be read: the USB bridge 46f4:0001 passes no ATA commands (probe)");
  EXPECT_EQ(sent_["sdb"].size(), 2u) << "a read through a bridge that passes nothing sends nothing";
  EXPECT_EQ(ReadBoundedFile(BridgeMemoryPath(options_), 4096, "memory").substr(0, 1), "#");
  // The key adds bcdDevice to the vendor and product IDs, while the list and the failure text show
  // just the first two parts.
  EXPECT_EQ(LoadRememberedBridges(BridgeMemoryPath(options_)),
            (std::map<std::string, std::string>{{"46f4:0001:0000", "none"}}));

  // The next run remembers: the bridge is asked nothing.
  sent_.clear();
  drives = Run();
  EXPECT_EQ(sent_["sdb"].size(), 0u);
  EXPECT_EQ(BridgeFactsOf(drives->Set(), dev_.File("sdb"))->Transport.typeOrigin, "probe, remembered");
}

TEST_F(UsbBridges, MetricsNameTheBridgeAndGoOnWithTheOtherDrives) {
  std::unique_ptr<ToolDrives> drives = Run();
  // The command is set on a copy after Run, so the fixture's options stay as discovery used them.
  Options options = options_;
  options.Command = "metrics";
  drives->SetPolicy(PolicyFor(options));
  std::ostringstream out;
  std::ostringstream err;
  RequestTrace trace(false, err);
  CommandContext context{options, *drives, out, err, trace};
  // The scripted ATA disk answers nothing useful either, so the run ends without a reading; what
  // matters is that each drive is named once, the bridge's in one line, and the other is asked.
  EXPECT_THROW(RunMetrics(context), CliError);
  const std::string bridgeLine = "ovixsmart: drive 1 (" + dev_.File("sdb") +
                                 ") cannot be read: the USB bridge 46f4:0001 passes no ATA commands (probe)\n";
  const std::size_t at = err.str().find(bridgeLine);
  EXPECT_NE(at, std::string::npos) << err.str();
  // Searching from at + 1 finds a repeat of the same line. If the first search failed, npos + 1
  // wraps to 0 and this searches from the start again.
  EXPECT_EQ(err.str().find(bridgeLine, at + 1), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("ovixsmart: drive 0 "), std::string::npos) << err.str();
  EXPECT_GT(sent_["sda"].size(), 0u);
  EXPECT_EQ(sent_["sdb"].size(), 2u) << "the probe only";
}

TEST_F(UsbBridges, DeviceTypeOverridesTheMemoryAndSaysWhatTheTypeLoses) {
  // The memory says none, which would leave sent_ empty for this bridge. The single 0xA1 below
  // thus shows that the option won.
  ASSERT_TRUE(RememberBridge(BridgeMemoryPath(options_), "46f4:0001:0000", "none"));
  options_.DeviceType = "sat,12";
  std::unique_ptr<ToolDrives> drives = Run();
  EXPECT_EQ(sent_["sdb"], (std::vector<std::uint8_t>{0xA1})) << "discovery's IDENTIFY, in 12 bytes";
  const std::optional<BridgeFacts> facts = BridgeFactsOf(drives->Set(), dev_.File("sdb"));
  ASSERT_TRUE(facts);
  EXPECT_EQ(facts->Transport.type, "sat,12");
  EXPECT_EQ(facts->Transport.typeOrigin, "--device-type");
  // The 12-byte pass-through block has no room for the high-order register bytes that 48-bit
  // commands carry.
  EXPECT_EQ(facts->Lost, std::vector<std::string>{"logs needing 48-bit commands are not available through sat,12"});
  std::ostringstream shown;
  PrintBridgeFacts(facts, shown);
  EXPECT_EQ(shown.str(),
            "Bridge:         usb 46f4:0001 sat,12 (--device-type)\n"
            "  logs needing 48-bit commands are not available through sat,12\n");
  const nlohmann::ordered_json json = BridgeJson(*facts);
  // ordered_json keeps insertion order, so this comparison also fixes the order of the keys.
  EXPECT_EQ(json.dump(), R"({"usb_id":"46f4:0001","bcd_device":"0000","type":"sat,12","type_from":"--device-type",)"
                         R"("not_available":["logs needing 48-bit commands are not available through sat,12"]})");
}

TEST_F(UsbBridges, ListIsUnchangedWithoutADiskBehindUsb) {
  // Just the block entry goes; the USB directories and the sdb device file stay, and the disk is
  // still not listed.
  fs::remove(fs::path(sysfs_.Path()) / "block/sdb/device");
  fs::remove_all(fs::path(sysfs_.Path()) / "block/sdb");
  std::unique_ptr<ToolDrives> drives = Run();
  const std::string list = List(*drives);
  EXPECT_EQ(list.find("Bridge"), std::string::npos) << list;
  // The device column is as wide as the temporary path, so the header is padded by the path's
  // length less the six letters of "Device": a 20-character path gives 14 spaces.
  EXPECT_EQ(list, "Drive  Device" + std::string(dev_.File("sda").size() - 6, ' ') + "  Model  Serial  Firmware\n"
                  "    0  " + dev_.File("sda") + "  MODEL  SA\n")
      << list;
}

TEST(UsbBridgeMemory, DamagedLinesArePassedOverAndLostLinesNamed) {
  TempDir state;
  const std::string path = state.File("usb-bridges");
  WriteFileBytes(path,
                 "# comment\n152d:0578:0100 sat,12\nzzzz:0578 sat\n152d:0579 sat extra\n152d:057a bogus\n"
                 "152d:057b\n0bc2:2322 jmicron,x,0\n");
  // An ID is accepted with or without the release part. The four lines dropped have a vendor that
  // isn't hexadecimal, an extra word, an unknown type and no type at all, and none of them stops
  // the lines after it from loading.
  EXPECT_EQ(LoadRememberedBridges(path), (std::map<std::string, std::string>{{"152d:0578:0100", "sat,12"},
                                                                             {"0bc2:2322", "jmicron,x,0"}}));
  WriteFileBytes(path, std::string(70 * 1024, 'a'));
  EXPECT_TRUE(LoadRememberedBridges(path).empty()) << "an oversized file is no memory";
  EXPECT_TRUE(LoadRememberedBridges(state.File("missing")).empty());
  // /proc/version is a regular file, so nothing can be created beneath it, even when the tests run
  // as root.
  EXPECT_FALSE(RememberBridge("/proc/version/usb-bridges", "152d:0578", "sat")) << "unwritable: the probe runs again";
}

}  // namespace
}  // namespace ovix::cli
