// Disks behind USB bridges on a fake sysfs: found with their bridge's ids, hostile trees refused
// with the reason, and the SG_IO backend carrying their commands as the bridge's type says (and
// probing an unknown bridge with IDENTIFY alone).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "AtaCommands.h"
#include "SgDriveBackend.h"
#include "SysfsDiskList.h"
#include "SysfsUsbBridge.h"
#include "TestDrives.h"
#include "UsbBridgeType.h"

namespace ovix::platform {
namespace {

namespace fs = std::filesystem;
using ovix::testing::TempDir;
using ovix::testing::WriteFileBytes;

// A disk exists in both trees: block/NAME/device in the fake sysfs links to its SCSI device
// folder, and an empty file of the same name stands in the fake /dev. GoogleTest builds a new
// fixture for each test, so no disk carries over to the next.
class UsbSysfs : public ::testing::Test {
 protected:
  // A disk under a USB device's interface, as the kernel lays out usb-storage and uas disks; the
  // ids are written as given (nothing: not written).
  fs::path AddUsbDisk(const std::string& name, const std::string& vendor, const std::string& product,
                      const std::optional<std::string>& bcd = "0100\n") {
    const fs::path usb = fs::path(sysfs_.Path()) / "devices/pci0000:00/0000:00:14.0/usb2/2-1";
    // The ids lie four folders above the disk, so the lookup has to climb. The path is fixed: a
    // second USB disk in the same test would share this bridge and overwrite its ids.
    const fs::path lun = usb / "2-1:1.0/host6/target6:0:0/6:0:0:0";
    fs::create_directories(lun);
    WriteFileBytes((usb / "idVendor").string(), vendor);
    WriteFileBytes((usb / "idProduct").string(), product);
    if (bcd) WriteFileBytes((usb / "bcdDevice").string(), *bcd);
    // Not "ATA", so the vendor alone does not make this an ATA disk; it is listed just when USB
    // disks are asked for.
    WriteFileBytes((lun / "vendor").string(), "JMicron \n");
    LinkDisk(name, lun);
    return usb;
  }
  // No folder above this disk holds an idVendor, so the climb ends without finding a bridge.
  void AddAtaDisk(const std::string& name) {
    const fs::path lun = fs::path(sysfs_.Path()) / "devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0";
    fs::create_directories(lun);
    WriteFileBytes((lun / "vendor").string(), "ATA     \n");
    LinkDisk(name, lun);
  }
  void LinkDisk(const std::string& name, const fs::path& target) {
    // The parent folder must exist before the link is made. Linking the same name twice throws,
    // because the link is already there.
    fs::create_directories(fs::path(sysfs_.Path()) / "block" / name);
    fs::create_directory_symlink(target, fs::path(sysfs_.Path()) / "block" / name / "device");
    // An empty regular file is enough for opening: UsbBackend answers the commands through its
    // sgIo hook, so none is sent to this file.
    WriteFileBytes(dev_.File(name), "");
  }

  TempDir sysfs_;
  TempDir dev_;
};

TEST_F(UsbSysfs, ABridgesIdsAreFoundAboveTheDisk) {
  AddUsbDisk("sdb", "152d\n", "0578\n");
  AddAtaDisk("sda");
  const UsbBridgeLookup bridge = FindUsbBridge(sysfs_.Path(), "sdb");
  EXPECT_TRUE(bridge.usb);
  EXPECT_EQ(bridge.ids, (UsbBridgeIds{0x152d, 0x0578, 0x0100}));
  EXPECT_EQ(bridge.problem, "");
  // Without a bridge the result just says so; it is no error, and neither is a disk that does not
  // exist.
  EXPECT_FALSE(FindUsbBridge(sysfs_.Path(), "sda").usb);
  EXPECT_FALSE(FindUsbBridge(sysfs_.Path(), "sdz").usb) << "no such disk";
  // Listed among the ATA disks only when asked for.
  EXPECT_EQ(ListAtaDisks(sysfs_.Path()), std::vector<std::string>{"sda"});
  // USB disks are sorted in among the others by name, not appended: sdb was made first and still
  // comes second.
  EXPECT_EQ(ListAtaDisks(sysfs_.Path(), true), (std::vector<std::string>{"sda", "sdb"}));
}

// A missing bcdDevice is accepted and leaves the release empty, whereas one that is present but
// malformed makes all the ids refused, as the next test shows.
TEST_F(UsbSysfs, ABridgeWithoutARelease) {
  AddUsbDisk("sdb", "46f4\n", "0001\n", std::nullopt);
  EXPECT_EQ(FindUsbBridge(sysfs_.Path(), "sdb").ids, (UsbBridgeIds{0x46f4, 0x0001, std::nullopt}));
}

TEST_F(UsbSysfs, HostileIdsAreRefusedWithTheReason) {
  const struct {
    std::string vendor;
    std::string product;
    std::string bcd;
    const char* reason;
  } cases[] = {
      {std::string(4096, '1'), "0578\n", "0100\n", "idVendor is unreadable or longer than 16 bytes"},
      {"jmic\n", "0578\n", "0100\n", "idVendor is not four hex digits: \"jmic?\""},
      {"152d\n", "\n", "0100\n", "idProduct is not four hex digits"},
      {"152d\n", "0578\n", "01 0\n", "bcdDevice is not four hex digits"},
  };
  // Each case spoils one attribute and expects the error to name it. The 4096 digits fail on
  // length before their content is judged, so their reason differs from that of "jmic".
  for (const auto& c : cases) {
    // Both trees have to go: with block left in place, making the device link again would throw.
    fs::remove_all(fs::path(sysfs_.Path()) / "devices");
    fs::remove_all(fs::path(sysfs_.Path()) / "block");
    AddUsbDisk("sdb", c.vendor, c.product, c.bcd);
    const UsbBridgeLookup bridge = FindUsbBridge(sysfs_.Path(), "sdb");
    // The disk still counts as USB, so that the problem can be reported instead of the disk
    // passing for one without a bridge.
    EXPECT_TRUE(bridge.usb);
    EXPECT_FALSE(bridge.ids);
    EXPECT_NE(bridge.problem.find(c.reason), std::string::npos) << bridge.problem;
  }
}

TEST_F(UsbSysfs, LinksThatLoopOrLeaveTheTreeAreRefused) {
  const fs::path block = fs::path(sysfs_.Path()) / "block";
  fs::create_directories(block / "sdb");
  fs::create_directories(block / "sdc");
  // A link may be made before its target exists, which is what lets this one point at itself.
  fs::create_symlink(block / "sdb" / "device", block / "sdb" / "device");  // a link to itself
  // No helper has made the devices folder in this test, and the second refusal is measured against
  // it.
  fs::create_directories(fs::path(sysfs_.Path()) / "devices");
  fs::create_directory_symlink("/", block / "sdc" / "device");
  EXPECT_EQ(FindUsbBridge(sysfs_.Path(), "sdb").problem, "block/sdb/device is a loop of links");
  EXPECT_EQ(FindUsbBridge(sysfs_.Path(), "sdc").problem, "block/sdc/device leads outside the devices folder");
  // Such a disk still takes its place, so that the tool can say what is wrong with it.
  EXPECT_EQ(ListAtaDisks(sysfs_.Path(), true), (std::vector<std::string>{"sdb", "sdc"}));
}

TEST_F(UsbSysfs, TheWalkStopsAtTheDevicesFolder) {
  // idVendor above the devices folder is none of the disk's.
  WriteFileBytes(sysfs_.File("idVendor"), "152d\n");
  // The climb from this disk ends at devices. One step further up it would meet the idVendor
  // written above and take a SATA disk for a USB one.
  AddAtaDisk("sda");
  EXPECT_FALSE(FindUsbBridge(sysfs_.Path(), "sda").usb);
}

// The SG_IO backend over that tree, with a scripted bridge: the blocks it rejects get ILLEGAL
// REQUEST (invalid operation code), the rest succeed with a zeroed sector.
class UsbBackend : public UsbSysfs {
 protected:
  // The hook keeps a pointer to the fixture, so a backend must not outlive its test. Two backends
  // made in one test share sent_, rejects_ and portAnswer_, which are read at each command and may
  // be changed between commands.
  std::unique_ptr<DeviceBackend> Make() {
    SgDriveSettings settings;
    settings.sysfsRoot = sysfs_.Path();
    settings.devRoot = dev_.Path();
    settings.sgIo = [this](int, sg_io_hdr_t& io) {
      // The block is copied because the pointers in the header belong to the caller and need not
      // outlast the call.
      sent_.emplace_back(io.cmdp, io.cmdp + io.cmd_len);
      const bool rejected = std::find(rejects_.begin(), rejects_.end(), io.cmdp[0]) != rejects_.end();
      if (rejected) {
        // Fixed-format sense data: byte 2 is the sense key 05h, byte 12 the additional sense code
        // 20h. Byte 7 announces 10 more bytes after the first 8, which makes the 18 of this array.
        static const std::uint8_t kInvalidOpcode[] = {0x70, 0, 0x05, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x20, 0, 0, 0, 0, 0};
        // CHECK CONDITION. The hook still returns 0, since the ioctl itself worked; the refusal
        // lies in the status and the sense data.
        io.status = 0x02;
        std::memcpy(io.sbp, kInvalidOpcode, sizeof kInvalidOpcode);
        io.sb_len_wr = sizeof kInvalidOpcode;
      }
      // Picks out the JMicron port query by its one byte of data in. A JMicron RETURN STATUS also
      // reads one byte and would get portAnswer_ as its status.
      if (!rejected && io.dxfer_direction == SG_DXFER_FROM_DEV && io.dxfer_len == 1) {
        *static_cast<std::uint8_t*>(io.dxferp) = portAnswer_;
      }
      return 0;
    };
    return MakeSgDriveBackend(settings);
  }
  // Decides on the same type whatever the ids are; an empty type means that the bridge is unknown
  // and has to be probed.
  BridgeTypePolicy Policy(std::string type) {
    BridgeTypePolicy policy;
    // The type is captured by value, because the parameter is gone by the time the backend asks.
    policy.decide = [type](const UsbBridgeIds&) { return BridgeTypeDecision{type, "test"}; };
    policy.probed = [this](const UsbBridgeIds& ids, const std::string& found) {
      // One entry for each probe result, such as "abcd:0001:0100 sat,12": the ids with their
      // release, a space and the type found.
      probed_.push_back(UsbIdsKey(ids) + " " + found);
    };
    return policy;
  }

  std::vector<std::vector<std::uint8_t>> sent_;
  std::vector<std::uint8_t> rejects_;
  std::uint8_t portAnswer_ = 0x04;
  std::vector<std::string> probed_;
};

TEST_F(UsbBackend, HostsThatSetNoBridgePolicySeeTheDisksTheyAlwaysSaw) {
  AddAtaDisk("sda");
  AddUsbDisk("sdb", "152d\n", "0578\n");
  const std::unique_ptr<DeviceBackend> backend = Make();
  EXPECT_EQ(backend->ListAtaDrives().size(), 1u);
  EXPECT_FALSE(backend->Transport(dev_.File("sdb")).usb);
  // Setting a policy is what turns USB disks on, and it takes effect on a backend that has already
  // listed its drives.
  backend->SetBridgeTypePolicy(Policy("sat"));
  ASSERT_EQ(backend->ListAtaDrives().size(), 2u);
  const DriveTransport transport = backend->Transport(dev_.File("sdb"));
  EXPECT_TRUE(transport.usb);
  EXPECT_EQ(transport.ids, (UsbBridgeIds{0x152d, 0x0578, 0x0100}));
  EXPECT_EQ(transport.type, "") << "decided when the disk is first opened";
  EXPECT_FALSE(backend->Transport(dev_.File("sda")).usb);
}

TEST_F(UsbBackend, CommandsGoThroughTheDecidedTypeAndItsCarriage) {
  AddUsbDisk("sdb", "152d\n", "2338\n");
  const std::unique_ptr<DeviceBackend> backend = Make();
  backend->SetBridgeTypePolicy(Policy("usbjmicron"));
  const DeviceOpenResult opened = backend->OpenAta(dev_.File("sdb"));
  ASSERT_EQ(opened.error, DeviceError::None);
  // The port is asked of the bridge before any ATA command.
  ASSERT_EQ(sent_.size(), 1u);
  // The last byte of the port query; an ATA command sent through this tunnel would have its
  // command code there.
  EXPECT_EQ(sent_[0][11], 0xFD);
  // The carriage is that of plain "jmicron": the port chooses a drive and does not change what the
  // tunnel can carry.
  EXPECT_EQ(backend->Carriage(opened.device), CarriageOf(*ParseBridgeType("jmicron").type));
  const AtaReply identify = backend->Execute(opened.device, IdentifyCommand());
  EXPECT_EQ(identify.error, DeviceError::None);
  EXPECT_EQ(identify.data.size(), 512u);
  ASSERT_EQ(sent_.size(), 2u);
  EXPECT_EQ(sent_[1][0], 0xDF);
  EXPECT_EQ(sent_[1][10], 0xA0) << "port 0";
  const DriveTransport transport = backend->Transport(dev_.File("sdb"));
  EXPECT_EQ(transport.type, "jmicron,0") << "the port the bridge named";
  EXPECT_EQ(transport.typeOrigin, "test");
  backend->Close(opened.device);
  // The port is known from then on.
  const DeviceOpenResult again = backend->OpenAta(dev_.File("sdb"));
  // Still the port query and the one IDENTIFY; opening again reuses the port learned the first
  // time.
  EXPECT_EQ(sent_.size(), 2u);
  backend->Close(again.device);
  // A bridge that names no single port leaves the disk unread, and the user to name the port.
  sent_.clear();
  portAnswer_ = 0x44;
  // A new backend, because the first one has already learned port 0 and would not ask again.
  const std::unique_ptr<DeviceBackend> ambiguous = Make();
  ambiguous->SetBridgeTypePolicy(Policy("jmicron"));
  const DeviceOpenResult both = ambiguous->OpenAta(dev_.File("sdb"));
  const AtaReply refused = ambiguous->Execute(both.device, IdentifyCommand());
  EXPECT_EQ(refused.error, DeviceError::InvalidFunction);
  EXPECT_EQ(sent_.size(), 1u) << "only the port question";
  ambiguous->Close(both.device);
}

TEST_F(UsbBackend, AnUnknownBridgeIsProbedWithIdentifyThroughSixteenThenTwelve) {
  AddUsbDisk("sdb", "abcd\n", "0001\n");
  // Refusing the 16-byte ATA PASS-THROUGH forces the probe on to the 12-byte one, whose opcode is
  // A1h.
  rejects_ = {0x85};
  const std::unique_ptr<DeviceBackend> backend = Make();
  backend->SetBridgeTypePolicy(Policy(""));
  const DeviceOpenResult opened = backend->OpenAta(dev_.File("sdb"));
  ASSERT_EQ(opened.error, DeviceError::None);
  ASSERT_EQ(sent_.size(), 2u);
  EXPECT_EQ(sent_[0][0], 0x85);
  // The ATA command code sits in byte 14 of the 16-byte block and in byte 9 of the 12-byte one.
  // Checking both shows that the probe sends nothing but IDENTIFY.
  EXPECT_EQ(sent_[0][14], kAtaIdentifyDevice);
  EXPECT_EQ(sent_[1][0], 0xA1);
  EXPECT_EQ(sent_[1][9], kAtaIdentifyDevice);
  EXPECT_EQ(probed_, std::vector<std::string>{"abcd:0001:0100 sat,12"});
  // Success with the 12-byte form alone settles on "sat,12", so 48-bit commands are ruled out from
  // here on.
  EXPECT_EQ(backend->Carriage(opened.device), kCarries28BitOnly);
  backend->Close(opened.device);
  // Known from then on: the next open sends nothing.
  const DeviceOpenResult again = backend->OpenAta(dev_.File("sdb"));
  EXPECT_EQ(sent_.size(), 2u);
  EXPECT_EQ(backend->Transport(dev_.File("sdb")).typeOrigin, "probe");
  backend->Close(again.device);
}

TEST_F(UsbBackend, ABridgeThatPassesNothingIsProbedOnceAndSentNothingMore) {
  AddUsbDisk("sdb", "46f4\n", "0001\n", "0000\n");
  // With both forms refused the probe ends in "none". The open still succeeds, so the disk can be
  // shown, but Execute then answers from the stored result without sending a block.
  rejects_ = {0x85, 0xA1};
  const std::unique_ptr<DeviceBackend> backend = Make();
  backend->SetBridgeTypePolicy(Policy(""));
  const DeviceOpenResult opened = backend->OpenAta(dev_.File("sdb"));
  ASSERT_EQ(opened.error, DeviceError::None);
  EXPECT_EQ(sent_.size(), 2u);
  EXPECT_EQ(probed_, std::vector<std::string>{"46f4:0001:0000 none"});
  const AtaReply reply = backend->Execute(opened.device, IdentifyCommand());
  EXPECT_EQ(reply.error, DeviceError::InvalidFunction);
  EXPECT_EQ(reply.refusal, "the USB bridge passes no ATA commands");
  EXPECT_EQ(sent_.size(), 2u);
  backend->Close(opened.device);
}

TEST_F(UsbBackend, ADiskWithRefusedIdsIsSentNothing) {
  AddUsbDisk("sdb", "zzzz\n", "0001\n");
  const std::unique_ptr<DeviceBackend> backend = Make();
  // An empty type would lead to a probe for a bridge with good ids; here the malformed idVendor
  // prevents even that, and Execute refuses the command.
  backend->SetBridgeTypePolicy(Policy(""));
  const DeviceOpenResult opened = backend->OpenAta(dev_.File("sdb"));
  EXPECT_EQ(backend->Execute(opened.device, IdentifyCommand()).error, DeviceError::InvalidFunction);
  EXPECT_TRUE(sent_.empty());
  EXPECT_EQ(backend->Transport(dev_.File("sdb")).idsProblem, "idVendor is not four hex digits: \"zzzz?\"");
  backend->Close(opened.device);
}

// AdoptDevice returns an empty string on success and the reason otherwise. An existing regular
// file is refused for its kind, a missing one because it cannot be opened.
TEST_F(UsbBackend, ADevicePathTheUserNamesIsOpenedOnlyWhenItIsADevice) {
  const std::unique_ptr<DeviceBackend> backend = Make();
  EXPECT_EQ(backend->OpenAta(dev_.File("sdq")).error, DeviceError::NotFound);
  WriteFileBytes(dev_.File("sdq"), "");
  EXPECT_NE(backend->AdoptDevice(dev_.File("sdq")).find("is no disk device"), std::string::npos);
  EXPECT_NE(backend->AdoptDevice(dev_.File("missing")).find("cannot be opened"), std::string::npos);
  // /dev/null is a character device that needs no special rights or hardware. Once adopted it is
  // listed last, with its path as the id.
  EXPECT_EQ(backend->AdoptDevice("/dev/null"), "");
  EXPECT_EQ(backend->ListAtaDrives().back().id, "/dev/null");
}

}  // namespace
}  // namespace ovix::platform
