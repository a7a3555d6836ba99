// Reads through drive sets passed in: two sets side by side, drives named by ids that survive
// renumbering, reads that say which step failed and why, and identity checked on every read.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AtaCommands.h"
#include "AtaSectors.h"
#include "DriveReader.h"
#include "DriveSet.h"
#include "TestDrives.h"

namespace ovix::drives {
namespace {

using ovix::testing::TempDir;
using ovix::testing::WriteFileBytes;
namespace fs = std::filesystem;

std::string Profile(const std::string& serial, int temperature, const std::string& extra = "") {
  return R"({"model": "MODEL )" + serial + R"(", "serial": ")" + serial + R"(", "firmware": "1.0",
             "attributes": [ {"id": 194, "flags": 34, "value": 100, "worst": 100, "raw": )" +
         std::to_string(temperature) + R"(} ], "offline_capability": 123, "self_test": {"reads": 3, "result": 0})" + extra + "}";
}

int TemperatureOf(const AtaReading& reading) {
  const auto data = platform::FromSector<platform::SmartDataSector>(*reading.Data);
  return data.Values[0].Raw[0];
}

int SelfTestCode(const AtaReading& reading) {
  return platform::FromSector<platform::SmartDataSector>(*reading.Data).SelfTestStatus >> 4;
}

const DriveEntry& EntryWithId(const std::vector<DriveEntry>& entries, const std::string& id) {
  for (const DriveEntry& entry : entries) {
    if (entry.Id == id) return entry;
  }
  throw std::runtime_error("no entry " + id);
}

TEST(DriveSets, TwoSetsReadIndependentlyInOneProcess) {
  TempDir first;
  TempDir second;
  WriteFileBytes(first.File("0.json"), Profile("FIRST-1", 31));
  WriteFileBytes(second.File("0.json"), Profile("SECOND-1", 52));
  const auto setA = DriveSet::Simulated(first.Path());
  const auto setB = DriveSet::Simulated(second.Path());

  const std::vector<DriveEntry> a = DiscoverAtaDrives(*setA);
  const std::vector<DriveEntry> b = DiscoverAtaDrives(*setB);
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  // The same file name in each folder: the ids are equal, the drives are not.
  EXPECT_EQ(a[0].Id, b[0].Id);
  EXPECT_EQ(a[0].Serial, "FIRST-1");
  EXPECT_EQ(b[0].Serial, "SECOND-1");

  // A self-test started in one set runs in that set's drive only.
  {
    OpenDrive drive(*setA, a[0].Id);
    ASSERT_TRUE(drive.IsOpen());
    EXPECT_EQ(drive.Execute(platform::SmartExecuteOfflineCommand(1)).error, DeviceError::None);
  }
  const AtaReading readA = ReadAtaDrive(*setA, a[0]);
  const AtaReading readB = ReadAtaDrive(*setB, b[0]);
  ASSERT_TRUE(readA.Succeeded());
  ASSERT_TRUE(readB.Succeeded());
  EXPECT_EQ(TemperatureOf(readA), 31);
  EXPECT_EQ(TemperatureOf(readB), 52);
  EXPECT_EQ(SelfTestCode(readA), 15);  // in progress
  EXPECT_EQ(SelfTestCode(readB), 0);
}

TEST(DriveSets, AReadHoldsIdentityStatusAndSectors) {
  TempDir folder;
  WriteFileBytes(folder.File("disk.json"), Profile("SER-9", 40, R"(, "status": "failing", "error_log_capability": 1)"));
  const auto set = DriveSet::Simulated(folder.Path());
  const std::vector<DriveEntry> entries = DiscoverAtaDrives(*set);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].Id, "disk.json");
  EXPECT_TRUE(entries[0].OsDevice.empty());
  const AtaReading reading = ReadAtaDrive(*set, entries[0]);
  ASSERT_TRUE(reading.Succeeded()) << DescribeFailure(*reading.Failure);
  EXPECT_EQ(reading.Model, "MODEL SER-9");
  EXPECT_EQ(reading.Serial, "SER-9");
  EXPECT_EQ(reading.Firmware, "1.0");
  ASSERT_TRUE(reading.StatusAnswer.has_value());
  EXPECT_EQ(platform::SmartStatusPassed(reading.StatusAnswer->lbaMid, reading.StatusAnswer->lbaHigh), false);
  EXPECT_TRUE(reading.Thresholds.has_value());
  EXPECT_TRUE(reading.ErrorLog.has_value());
  EXPECT_FALSE(reading.SmartSwitchedOn);
}

// Which step failed, and why, for each way a drive can refuse a read.
struct FailureCase {
  const char* name;
  const char* extra;  // appended to the profile
  bool succeeds;
  AtaRequest step;
  FailureKind kind;
  const char* text;
};

const FailureCase kFailureCases[] = {
    {"open", R"(, "fail": ["open"])", false, AtaRequest::OpenDevice, FailureKind::NotReady,
     "opening the device: the drive is not ready"},
    {"identify", R"(, "fail": ["identify"])", false, AtaRequest::Identify, FailureKind::Aborted,
     "IDENTIFY DEVICE: the drive aborted the command (error register 0x04)"},
    {"read_data", R"(, "fail": ["read_data"])", false, AtaRequest::SmartReadData, FailureKind::Aborted,
     "SMART READ DATA: the drive aborted the command (error register 0x04)"},
    // SMART switched off: the read switches it on and goes on.
    {"smart off", R"(, "smart_enabled": false)", true, AtaRequest::OpenDevice, FailureKind::Failed, ""},
    // Neither status nor enable answered: no status answer, and READ DATA still decides.
    {"status and enable", R"(, "fail": ["status", "enable"])", true, AtaRequest::OpenDevice, FailureKind::Failed, ""},
    {"thresholds", R"(, "fail": ["read_thresholds"])", true, AtaRequest::OpenDevice, FailureKind::Failed, ""},
};

class ReadFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ReadFailures, NameTheStepAndTheReason) {
  const FailureCase& c = GetParam();
  TempDir folder;
  WriteFileBytes(folder.File("0.json"), Profile("S", 30, c.extra));
  const auto set = DriveSet::Simulated(folder.Path());
  // Discovery from the listing: a simulated drive's identity is known without a command.
  const std::vector<DriveEntry> entries = set->ListAta();
  ASSERT_EQ(entries.size(), 1u);
  ASSERT_TRUE(entries[0].IdentityKnown);
  const AtaReading reading = ReadAtaDrive(*set, entries[0]);
  ASSERT_EQ(reading.Succeeded(), c.succeeds);
  if (!c.succeeds) {
    EXPECT_EQ(reading.Failure->Step, c.step);
    EXPECT_EQ(reading.Failure->Kind, c.kind);
    EXPECT_EQ(DescribeFailure(*reading.Failure), c.text);
    EXPECT_FALSE(reading.Data.has_value());
    return;
  }
  const std::string name = c.name;
  EXPECT_EQ(reading.SmartSwitchedOn, name == "smart off");
  EXPECT_EQ(reading.StatusAnswer.has_value(), name != "status and enable");
  EXPECT_EQ(reading.Thresholds.has_value(), name != "thresholds");
}

INSTANTIATE_TEST_SUITE_P(Steps, ReadFailures, ::testing::ValuesIn(kFailureCases), [](const auto& info) {
  std::string name = info.param.name;
  for (char& ch : name) {
    if (ch == ' ') ch = '_';
  }
  return name;
});

TEST(FailureTexts, EveryKindSaysWhatToDo) {
  ReadFailure gone{AtaRequest::OpenDevice, FailureKind::Gone, DeviceError::NotFound, 0, "", {}};
  EXPECT_EQ(DescribeFailure(gone), "the drive is gone (no drive has this id any more)");
  ReadFailure denied{AtaRequest::OpenDevice, FailureKind::AccessDenied, DeviceError::AccessDenied, 0, "", {}};
  EXPECT_NE(DescribeFailure(denied).find("access denied; reading S.M.A.R.T. data needs"), std::string::npos);
  ReadFailure changed{AtaRequest::Identify, FailureKind::DriveChanged, DeviceError::None, 0, "OTHER", {}};
  EXPECT_EQ(DescribeFailure(changed), "drive changed: the device now holds the drive with serial \"OTHER\"");
  ReadFailure lost{AtaRequest::SmartReadLog, FailureKind::Failed, DeviceError::IoDevice, 0, "", {}};
  EXPECT_EQ(DescribeFailure(lost), "SMART READ LOG: I/O error");
}

// Files renamed, removed or swapped between discovery and a later read (watch reloads its folder
// each round): a read by id reads the drive the id names now, and refuses one that is not the
// drive discovery found under that id.
TEST(DriveIds, ChangesInTheFolderBetweenDiscoveryAndReadAreCaught) {
  TempDir folder;
  WriteFileBytes(folder.File("a.json"), Profile("AAA", 30));
  WriteFileBytes(folder.File("b.json"), Profile("BBB", 40));
  WriteFileBytes(folder.File("c.json"), Profile("CCC", 50));
  const std::vector<DriveEntry> discovered = DiscoverAtaDrives(*DriveSet::Simulated(folder.Path()));
  ASSERT_EQ(discovered.size(), 3u);

  // A drive added in front: every number moves, no id does.
  WriteFileBytes(folder.File("0.json"), Profile("NEW", 20));
  // a and b swap their names; c goes away.
  fs::rename(folder.File("a.json"), folder.File("tmp"));
  fs::rename(folder.File("b.json"), folder.File("a.json"));
  fs::rename(folder.File("tmp"), folder.File("b.json"));
  fs::remove(folder.File("c.json"));
  const auto later = DriveSet::Simulated(folder.Path());

  const AtaReading a = ReadAtaDrive(*later, EntryWithId(discovered, "a.json"));
  ASSERT_FALSE(a.Succeeded());
  EXPECT_EQ(a.Failure->Kind, FailureKind::DriveChanged);
  EXPECT_EQ(a.Failure->FoundSerial, "BBB");
  EXPECT_FALSE(a.Data.has_value());  // nothing of the other drive is kept
  EXPECT_TRUE(a.Serial.empty());

  const AtaReading c = ReadAtaDrive(*later, EntryWithId(discovered, "c.json"));
  ASSERT_FALSE(c.Succeeded());
  EXPECT_EQ(c.Failure->Kind, FailureKind::Gone);

  // Number 0 is now the new drive; the old drive 0's id still reads it (after the swap, under b).
  EXPECT_EQ(later->ListAta().at(0).Serial, "NEW");
  const AtaReading b = ReadAtaDrive(*later, DriveEntry{"b.json", DriveKind::Ata, "", true, "", "AAA", ""});
  ASSERT_TRUE(b.Succeeded());
  EXPECT_EQ(TemperatureOf(b), 30);
}

// A backend whose listing changes under the reader, as a machine's does when a disk is plugged in:
// each disk keeps its id, numbers follow the listing.
class ShiftingBackend : public platform::DeviceBackend {
 public:
  struct Disk {
    std::string id;
    std::string serial;
    std::uint8_t temperature;
  };
  std::vector<Disk> listing;
  std::vector<platform::AtaCommand> received;

  platform::DeviceOpenResult Open(std::size_t drive) override {
    if (drive >= listing.size()) return {DeviceError::NotFound, 0};
    return OpenAta(listing[drive].id);
  }
  std::vector<platform::AtaDriveEntry> ListAtaDrives() override {
    std::vector<platform::AtaDriveEntry> entries;
    for (const Disk& disk : listing) entries.push_back({disk.id, disk.id, false, {}, {}, {}});
    return entries;
  }
  platform::DeviceOpenResult OpenAta(const std::string& id) override {
    for (const Disk& disk : listing) {
      if (disk.id == id) {
        opened_[++lastDevice_] = disk;
        return {DeviceError::None, lastDevice_};
      }
    }
    return {DeviceError::NotFound, 0};
  }
  platform::AtaReply Execute(std::uint64_t device, const platform::AtaCommand& command) override {
    received.push_back(command);
    const Disk& disk = opened_.at(device);
    platform::AtaReply reply;
    switch (platform::ClassifyAtaCommand(command.registers)) {
      case platform::AtaRequest::Identify: {
        platform::AtaIdentifySector identify{};
        platform::StoreAtaString(identify.Serial, sizeof identify.Serial, disk.serial);
        reply.SetSector(platform::ToSector(identify));
        break;
      }
      case platform::AtaRequest::SmartStatus:
        reply.registers.lbaMid = platform::kSmartSignatureMid;
        reply.registers.lbaHigh = platform::kSmartSignatureHigh;
        break;
      case platform::AtaRequest::SmartReadData: {
        platform::SmartDataSector data{};
        data.Values[0].Id = 194;
        data.Values[0].Raw[0] = disk.temperature;
        reply.SetSector(platform::ToSector(data));
        break;
      }
      default:
        reply.SetSector(platform::AtaSector{});
        break;
    }
    return reply;
  }
  void Close(std::uint64_t device) override { opened_.erase(device); }

 private:
  std::map<std::uint64_t, Disk> opened_;
  std::uint64_t lastDevice_ = 0;
};

TEST(DriveIds, ADiskPluggedInFrontLeavesEveryIdOnItsDisk) {
  auto backend = std::make_shared<ShiftingBackend>();
  backend->listing = {{"/dev/sda", "S-A", 30}, {"/dev/sdb", "S-B", 40}};
  DriveSet set(backend);
  const std::vector<DriveEntry> discovered = DiscoverAtaDrives(set);
  ASSERT_EQ(discovered.size(), 2u);
  EXPECT_EQ(discovered[1].Serial, "S-B");

  backend->listing.insert(backend->listing.begin(), ShiftingBackend::Disk{"/dev/sdc", "S-C", 50});
  // By number, drive 1 is now another disk; by id it is the same one.
  EXPECT_EQ(set.DeviceName(1), "/dev/sda");
  const AtaReading reading = ReadAtaDrive(set, discovered[1]);
  ASSERT_TRUE(reading.Succeeded());
  EXPECT_EQ(reading.Serial, "S-B");
  EXPECT_EQ(TemperatureOf(reading), 40);

  // The disk under an id replaced by another: the read says so and keeps nothing.
  backend->listing[2].serial = "S-X";
  const AtaReading changed = ReadAtaDrive(set, discovered[1]);
  ASSERT_FALSE(changed.Succeeded());
  EXPECT_EQ(changed.Failure->Kind, FailureKind::DriveChanged);
  EXPECT_EQ(changed.Failure->Step, AtaRequest::Identify);
}

TEST(CommandGate, OnlyNamedCommandsReachTheDriveAndTheObserverSeesEveryOne) {
  auto backend = std::make_shared<ShiftingBackend>();
  backend->listing = {{"/dev/sda", "S-A", 30}};
  DriveSet set(backend);
  std::vector<std::pair<std::string, platform::AtaRequest>> seen;
  set.SetObserver([&](const std::string& id, const platform::AtaCommand& command, const platform::AtaReply&) {
    seen.emplace_back(id, platform::ClassifyAtaCommand(command.registers));
  });
  OpenDrive drive(set, "/dev/sda");
  ASSERT_TRUE(drive.IsOpen());

  platform::AtaCommand disable = platform::SmartEnableCommand();
  disable.registers.features = 0xD9;  // SMART DISABLE OPERATIONS: not a command this system sends
  platform::AtaCommand writeSectors;
  writeSectors.registers.command = 0x30;
  platform::AtaCommand statusAsRead = platform::SmartStatusCommand();
  statusAsRead.protocol = platform::AtaProtocol::PioDataIn;  // a named command in a shape not its own
  statusAsRead.sectors = 1;
  for (const platform::AtaCommand& refused : {disable, writeSectors, statusAsRead}) {
    const platform::AtaReply reply = drive.Execute(refused);
    EXPECT_EQ(reply.error, DeviceError::InvalidFunction);
  }
  EXPECT_TRUE(backend->received.empty());

  EXPECT_EQ(drive.Execute(platform::CheckPowerModeCommand()).error, DeviceError::None);
  ASSERT_EQ(backend->received.size(), 1u);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], (std::pair<std::string, platform::AtaRequest>{"/dev/sda", platform::AtaRequest::UnknownSmart}));
  EXPECT_EQ(seen[3].second, platform::AtaRequest::CheckPowerMode);
}

}  // namespace
}  // namespace ovix::drives
