// NVMe disks among the system drives on Windows: found by the bus type their driver reports, named
// in disk order, read through the storage property query, never offered as ATA drives; and under
// Wine as far as Wine goes (the disk opens, the query is refused, no NVMe drive is listed, nothing
// stays open).
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../smart_test_support.h"
#include "AtaCommands.h"
#include "DeviceSelection.h"
#include "OvixPlatform.h"
#include "OvixSmartU.h"
#include "TestDrives.h"
#include "counted_kernel.h"
#include "WineDetection.h"
#include "windows/KernelDeviceCalls.h"
#include "windows/StorageQueryRecords.h"
#include "windows/WindowsDriveBackend.h"
#include "windows/WindowsNvmeDisks.h"

namespace ovix::testing {
namespace {

using platform::NvmePage;
using platform::windows::DeviceAccess;
using platform::windows::KernelDeviceCalls;
namespace records = platform::windows;

constexpr std::uint32_t kBusSata = 11;
constexpr std::uint32_t kBusUsb = 7;
constexpr std::uint32_t kBusNvme = 17;

struct FakeDisk {
  std::uint32_t busType = kBusSata;
  std::string model;
  std::string serial;
  std::string firmware;
  bool takesSmart = true;  // its driver answers the SMART controls
};

struct NvmeQuery {
  std::size_t drive;
  std::vector<std::uint8_t> in;
  std::uint32_t outLength;
};

// Disks by number, each answering the device-descriptor query with its bus type and texts; NVMe
// disks answer the protocol-specific query with a page whose bytes start at the disk number.
// `queryError` fails the protocol query, `hostileReply` puts its data out of the buffer;
// `openError` fails every open once set.
struct FakeKernel {
  std::map<std::size_t, FakeDisk> disks;
  bool legacy = false;
  std::uint32_t openError = 0;
  std::uint32_t queryError = 0;
  bool hostileReply = false;
  std::map<std::uintptr_t, std::size_t> open;
  std::vector<std::pair<std::string, DeviceAccess>> opens;
  std::vector<std::size_t> smartControls;  // the disk of each SMART control
  std::vector<NvmeQuery> nvmeQueries;
  std::uintptr_t lastHandle = 0x100;

  KernelDeviceCalls Calls() {
    KernelDeviceCalls kernel;
    kernel.LegacyFamily = [this] { return legacy; };
    kernel.Open = [this](const std::string& path, DeviceAccess access, std::uintptr_t& device) -> std::uint32_t {
      opens.emplace_back(path, access);
      if (openError != 0) return openError;
      const std::string prefix = "\\\\.\\PhysicalDrive";
      if (path.rfind(prefix, 0) != 0) return ERROR_FILE_NOT_FOUND;
      const std::size_t drive = std::stoul(path.substr(prefix.size()));
      if (disks.count(drive) == 0) return ERROR_FILE_NOT_FOUND;
      device = ++lastHandle;
      open[device] = drive;
      return 0;
    };
    kernel.Control = [this](std::uintptr_t device, std::uint32_t code, const void* in, std::uint32_t inLength,
                            void* out, std::uint32_t outLength, std::uint32_t& returned) -> std::uint32_t {
      const std::size_t drive = open.at(device);
      const FakeDisk& disk = disks.at(drive);
      auto* answer = static_cast<std::uint8_t*>(out);
      if (code != records::kIoctlStorageQueryProperty) {
        if (!disk.takesSmart) return ERROR_NOT_SUPPORTED;
        smartControls.push_back(drive);
        SENDCMDOUTPARAMS header{};
        header.cBufferSize = 512;
        std::memcpy(answer, &header, SENDCMDOUTPARAMS_HEADER_LENGTH);
        returned = outLength;
        return 0;
      }
      records::StoragePropertyQueryHeader query;
      std::memcpy(&query, in, sizeof query);
      if (query.PropertyId == records::kStorageDeviceProperty) {
        returned = WriteDescriptor(disk, answer, outLength);
        return 0;
      }
      const auto* bytes = static_cast<const std::uint8_t*>(in);
      nvmeQueries.push_back({drive, std::vector<std::uint8_t>(bytes, bytes + inLength), outLength});
      if (disk.busType != kBusNvme) return ERROR_INVALID_FUNCTION;
      if (queryError != 0) return queryError;
      records::StorageProtocolDataDescriptor reply{};
      reply.Version = reply.Size = sizeof reply;
      std::memcpy(&reply.ProtocolSpecific, bytes + sizeof query, sizeof reply.ProtocolSpecific);
      if (hostileReply) reply.ProtocolSpecific.DataOffset = 0x7FFFFFF0;
      std::memcpy(answer, &reply, sizeof reply);
      for (std::uint32_t i = sizeof reply; i < outLength; ++i) {
        answer[i] = static_cast<std::uint8_t>(drive + i - sizeof reply);
      }
      returned = outLength;
      return 0;
    };
    kernel.Close = [this](std::uintptr_t device) { open.erase(device); };
    return kernel;
  }

  // The descriptor with the texts behind it.
  static std::uint32_t WriteDescriptor(const FakeDisk& disk, std::uint8_t* out, std::uint32_t outLength) {
    records::StorageDeviceDescriptor descriptor{};
    std::vector<std::uint8_t> texts;
    const auto place = [&](const std::string& text) -> std::uint32_t {
      if (text.empty()) return 0;
      const auto offset = static_cast<std::uint32_t>(sizeof descriptor + texts.size());
      texts.insert(texts.end(), text.begin(), text.end());
      texts.push_back(0);
      return offset;
    };
    descriptor.ProductIdOffset = place(disk.model);
    descriptor.SerialNumberOffset = place(disk.serial);
    descriptor.ProductRevisionOffset = place(disk.firmware);
    descriptor.BusType = disk.busType;
    descriptor.Version = descriptor.Size = static_cast<std::uint32_t>(sizeof descriptor + texts.size());
    EXPECT_LE(descriptor.Size, outLength);
    std::memcpy(out, &descriptor, sizeof descriptor);
    std::memcpy(out + sizeof descriptor, texts.data(), texts.size());
    return descriptor.Size;
  }
};

class WindowsNvme : public ::testing::Test {
 protected:
  void Use() { platform::InstallDeviceBackend(platform::windows::MakeWindowsDriveBackend(kernel_.Calls())); }

  PlatformDefaults defaults_;
  SimulatedDriveSet restoredAfterwards_;  // the test program's empty drive set comes back at the end
  FakeKernel kernel_;
};

TEST_F(WindowsNvme, NvmeDisksAreFoundByBusTypeAndNamedInDiskOrder) {
  kernel_.disks = {{0, {kBusSata, "SATA DISK", "S0", "1.0"}},
                   {1, {kBusNvme, "NVME ONE", "SN-ONE", "FW1"}},
                   {3, {kBusUsb, "USB STICK", "U3", "0.1"}},
                   {4, {kBusNvme, "NVME TWO", "SN-TWO", "FW2"}}};  // 2 taken away: a gap
  Use();
  const std::vector<platform::NvmeControllerEntry> controllers = platform::NvmeControllers();
  ASSERT_EQ(controllers.size(), 2u);
  EXPECT_EQ(controllers[0].OsName, "\\\\.\\PhysicalDrive1");
  EXPECT_EQ(controllers[0].Model, "NVME ONE");
  EXPECT_EQ(controllers[0].Serial, "SN-ONE");
  EXPECT_EQ(controllers[0].Firmware, "FW1");
  EXPECT_EQ(controllers[1].OsName, "\\\\.\\PhysicalDrive4");
  EXPECT_EQ(controllers[1].Serial, "SN-TWO");
  // Discovery asks what each disk is with no access rights, sends no admin command, leaves
  // nothing open.
  for (const auto& [path, access] : kernel_.opens) EXPECT_EQ(access, DeviceAccess::QueryOnly) << path;
  EXPECT_TRUE(kernel_.nvmeQueries.empty());
  EXPECT_TRUE(kernel_.smartControls.empty());
  EXPECT_TRUE(kernel_.open.empty());
}

// ATA drive N is the N-th disk not on the NVMe bus: an NVMe disk is no ATA drive even where its
// driver would answer SMART controls, and an NVMe boot disk in front does not hide the SATA disks
// behind it. Each drive's device names the disk it is; discovery still ends at the first number
// without a disk.
TEST_F(WindowsNvme, AtaDrivesAreTheDisksNotOnTheNvmeBusInDiskOrder) {
  struct Case {
    const char* What;
    std::map<std::size_t, FakeDisk> Disks;
    std::vector<std::size_t> AtaDisks;  // the disk behind each ATA drive, in drive order
  };
  const Case kCases[] = {
      {"no NVMe disk", {{0, {kBusSata, "A", "", ""}}, {1, {kBusSata, "B", "", ""}}}, {0, 1}},
      {"an NVMe boot disk first",
       {{0, {kBusNvme, "BOOT", "", ""}}, {1, {kBusSata, "A", "", ""}}, {2, {kBusSata, "B", "", ""}}},
       {1, 2}},
      {"an NVMe disk that takes SMART controls, between",
       {{0, {kBusSata, "A", "", ""}}, {1, {kBusNvme, "NVME", "", "", true}}, {2, {kBusSata, "B", "", ""}}},
       {0, 2}},
      {"a gap ends the drives", {{0, {kBusSata, "A", "", ""}}, {2, {kBusSata, "B", "", ""}}}, {0}},
      {"only NVMe disks", {{0, {kBusNvme, "", "", ""}}, {1, {kBusNvme, "", "", ""}}}, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.What);
    kernel_ = FakeKernel{};
    kernel_.disks = c.Disks;
    Use();
    platform::ClearRequestLog();
    std::vector<std::string> models;
    {
      OvixSmart smart(nullptr);
      for (int i = 0; i < smart.GetDriveCount(); ++i) {
        EXPECT_EQ(smart.GetDriveInfo(i)->Number, i);
        EXPECT_EQ(platform::DeviceName(i), records::PhysicalDrivePath(c.AtaDisks.at(static_cast<std::size_t>(i))));
      }
      EXPECT_EQ(static_cast<std::size_t>(smart.GetDriveCount()), c.AtaDisks.size());
    }
    // One IDENTIFY per drive found, each sent to its own disk; no SMART control reaches an NVMe disk.
    EXPECT_EQ(kernel_.smartControls, c.AtaDisks);
    for (const auto& [path, access] : kernel_.opens) {
      if (access != DeviceAccess::SmartControls) continue;
      const std::size_t disk = std::stoul(path.substr(std::string("\\\\.\\PhysicalDrive").size()));
      const auto found = c.Disks.find(disk);  // the probe after the last drive opens a disk that is not there
      if (found != c.Disks.end()) {
        EXPECT_NE(found->second.busType, kBusNvme) << path;
      }
    }
    EXPECT_TRUE(kernel_.open.empty());
  }
}

TEST_F(WindowsNvme, AHealthReadSendsOneQueryPerPageToTheDiskItNames) {
  kernel_.disks = {{0, {kBusSata, "", "", ""}}, {2, {kBusNvme, "", "", ""}}, {5, {kBusNvme, "", "", ""}}};
  Use();
  ASSERT_EQ(platform::NvmeControllers().size(), 2u);
  kernel_.opens.clear();
  constexpr NvmePage kPages[] = {NvmePage::IdentifyController, NvmePage::HealthLog};
  const platform::NvmeRead read = platform::ReadNvmePages(1, kPages);
  ASSERT_EQ(read.OpenError, ERROR_SUCCESS);
  ASSERT_EQ(read.Pages.size(), 2u);

  ASSERT_EQ(kernel_.opens.size(), 1u);
  EXPECT_EQ(kernel_.opens[0].first, "\\\\.\\PhysicalDrive5");
  EXPECT_EQ(kernel_.opens[0].second, DeviceAccess::QueryOnly);
  ASSERT_EQ(kernel_.nvmeQueries.size(), 2u);
  const std::size_t sizes[] = {4096, 512};
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const NvmeQuery& query = kernel_.nvmeQueries[i];
    EXPECT_EQ(query.drive, 5u);
    EXPECT_EQ(query.in, records::EncodeNvmeQuery(i == 0 ? platform::NvmeAdminRequest::IdentifyController
                                                          : platform::NvmeAdminRequest::HealthLog));
    EXPECT_EQ(query.outLength, 48 + sizes[i]);
    const platform::NvmePageRead& page = read.Pages[i];
    EXPECT_EQ(page.Error, ERROR_SUCCESS);
    ASSERT_EQ(page.Data.size(), sizes[i]);
    for (std::size_t b = 0; b < sizes[i]; ++b) ASSERT_EQ(page.Data[b], static_cast<std::uint8_t>(5 + b)) << b;
  }
  EXPECT_TRUE(kernel_.open.empty());
  EXPECT_EQ(platform::NvmeRequestLog().back().Succeeded, true);
}

// Failures reach the host as the codes the ATA path gives: access denied for a caller without the
// rights, whatever the system has no name for as a general failure, a reply that cannot be trusted
// as a failed device command.
TEST_F(WindowsNvme, FailuresComeBackAsTheirCodesAndLeaveNothingOpen) {
  struct Case {
    const char* What;
    std::uint32_t OpenError;
    std::uint32_t QueryError;
    bool Hostile;
    DWORD ExpectedOpenError;
    DWORD ExpectedPageError;
  };
  const Case kCases[] = {
      {"open refused", ERROR_ACCESS_DENIED, 0, false, ERROR_ACCESS_DENIED, 0},
      {"disk gone since the listing", ERROR_FILE_NOT_FOUND, 0, false, ERROR_FILE_NOT_FOUND, 0},
      {"query refused to a caller without rights", 0, ERROR_ACCESS_DENIED, false, 0, ERROR_ACCESS_DENIED},
      {"driver without the protocol query", 0, ERROR_NOT_SUPPORTED, false, 0, ERROR_NOT_SUPPORTED},
      {"disk not ready", 0, ERROR_NOT_READY, false, 0, ERROR_NOT_READY},
      {"an error the layer has no name for", 0, 1392 /* file corrupt */, false, 0, ERROR_GEN_FAILURE},
      {"data out of the reply's buffer", 0, 0, true, 0, ERROR_IO_DEVICE},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.What);
    kernel_ = FakeKernel{};
    kernel_.disks = {{0, {kBusNvme, "", "", ""}}};
    Use();
    ASSERT_EQ(platform::NvmeControllers().size(), 1u);
    kernel_.openError = c.OpenError;
    kernel_.queryError = c.QueryError;
    kernel_.hostileReply = c.Hostile;
    constexpr NvmePage kHealth[] = {NvmePage::HealthLog};
    const platform::NvmeRead read = platform::ReadNvmePages(0, kHealth);
    EXPECT_EQ(read.OpenError, c.ExpectedOpenError);
    if (c.ExpectedOpenError == 0) {
      ASSERT_EQ(read.Pages.size(), 1u);
      EXPECT_EQ(read.Pages[0].Error, c.ExpectedPageError);
      EXPECT_TRUE(read.Pages[0].Data.empty());
    }
    EXPECT_TRUE(kernel_.open.empty());
  }
}

TEST_F(WindowsNvme, NoControllerAfterTheLastListingIsOpened) {
  kernel_.disks = {{0, {kBusNvme, "", "", ""}}};
  Use();
  constexpr NvmePage kHealth[] = {NvmePage::HealthLog};
  // Without a listing first, the read lists for itself.
  EXPECT_EQ(platform::ReadNvmePages(0, kHealth).OpenError, ERROR_SUCCESS);
  EXPECT_EQ(platform::ReadNvmePages(1, kHealth).OpenError, ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(kernel_.open.empty());
}

// ATA drive ids are the disks' paths: a disk that joins the ATA listing in front (here one leaving
// the NVMe bus) moves the numbers behind it, never an id; an id opens its own disk or nothing.
TEST_F(WindowsNvme, AtaDriveIdsStayWithTheirDisksWhenTheListingChanges) {
  kernel_.disks = {{0, {kBusSata, "A", "SA", "1"}}, {1, {kBusNvme, "N", "SN", "1"}}, {2, {kBusSata, "B", "SB", "1"}}};
  const auto backend = platform::windows::MakeWindowsDriveBackend(kernel_.Calls());
  std::vector<std::string> ids;
  for (const platform::AtaDriveEntry& entry : backend->ListAtaDrives()) ids.push_back(entry.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"\\\\.\\PhysicalDrive0", "\\\\.\\PhysicalDrive2"}));

  kernel_.disks[1].busType = kBusSata;
  EXPECT_EQ(backend->DeviceName(1), "\\\\.\\PhysicalDrive1");
  const platform::DeviceOpenResult opened = backend->OpenAta("\\\\.\\PhysicalDrive2");
  ASSERT_EQ(opened.error, platform::DeviceError::None);
  EXPECT_EQ(backend->Execute(opened.device, platform::SmartReadDataCommand()).error, platform::DeviceError::None);
  backend->Close(opened.device);
  EXPECT_EQ(kernel_.smartControls, (std::vector<std::size_t>{2}));

  for (const char* id : {"\\\\.\\PhysicalDrive9", "\\\\.\\PhysicalDrive02", "C:\\x", ""}) {
    EXPECT_EQ(backend->OpenAta(id).error, platform::DeviceError::NotFound) << id;
  }
  EXPECT_TRUE(kernel_.open.empty());
}

TEST_F(WindowsNvme, The9xFamilyHasNoNvmeDrive) {
  kernel_.legacy = true;
  kernel_.disks = {{0, {kBusNvme, "", "", ""}}};
  Use();
  EXPECT_TRUE(platform::NvmeControllers().empty());
  EXPECT_TRUE(kernel_.opens.empty());
}

TEST(WineSystemNvmeDrives, TheDiskOpensTheQueryIsRefusedAndNoNvmeDriveIsListed) {
  if (!RunningUnderWine()) GTEST_SKIP() << "what the machine's disks answer is known under Wine only";
  PlatformDefaults defaults;
  SimulatedDriveSet restoredAfterwards;
  CountedKernel kernel;
  const KernelDeviceCalls calls = kernel.Calls();

  std::uintptr_t device = 0;
  ASSERT_EQ(calls.Open("\\\\.\\PhysicalDrive0", DeviceAccess::QueryOnly, device), 0u);
  const platform::NvmeReply reply =
      platform::windows::SendNvmeQuery(calls, device, platform::NvmeAdminRequest::HealthLog);
  const std::optional<platform::windows::DiskDescription> description =
      platform::windows::DescribeDisk(calls, device);
  calls.Close(device);
  // Wine's disk says it is on a SCSI bus and takes no protocol-specific query.
  ASSERT_TRUE(description);
  EXPECT_NE(description->busType, kBusNvme);
  EXPECT_EQ(reply.error, platform::DeviceError::NotSupported);
  EXPECT_TRUE(reply.data.empty());

  platform::InstallDeviceBackend(platform::windows::MakeWindowsDriveBackend(kernel.Calls()));
  EXPECT_TRUE(platform::NvmeControllers().empty());
  constexpr NvmePage kHealth[] = {NvmePage::HealthLog};
  EXPECT_EQ(platform::ReadNvmePages(0, kHealth).OpenError, ERROR_FILE_NOT_FOUND);
  EXPECT_GE(kernel.opened, 2);
  EXPECT_EQ(kernel.closed, kernel.opened);
  EXPECT_EQ(platform::OpenDeviceCount(), 0);
}

}  // namespace
}  // namespace ovix::testing
