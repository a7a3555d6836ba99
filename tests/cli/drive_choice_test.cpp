// -d by what stays true: a device path (links followed), serial:TEXT, a number; and a read that
// finds another drive behind the id it listed.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>

#include "AtaCommands.h"
#include "AtaSectors.h"
#include "DriveSet.h"
#include "TestDrives.h"
#include "ToolDrives.h"

namespace ovix::cli {
namespace {

using platform::DeviceError;

// Disks the system lists with their identity (as sysfs does), opened by id.
class ListedDisks : public platform::DeviceBackend {
 public:
  // What the listing reports for one disk. A disk's position in the vector is its drive number,
  // and device serves as its id.
  struct Disk {
    std::string device;
    std::string serial;
  };
  std::vector<Disk> disks;

  // Opens by position and goes through OpenAta, so both ways of opening give the same handle for a
  // disk.
  platform::DeviceOpenResult Open(std::size_t drive) override {
    return drive < disks.size() ? OpenAta(disks[drive].device) : platform::DeviceOpenResult{DeviceError::NotFound, 0};
  }
  std::vector<platform::AtaDriveEntry> ListAtaDrives() override {
    std::vector<platform::AtaDriveEntry> entries;
    // The serial is copied into the entry here, so a later change to disks does not reach a
    // listing already taken.
    for (const Disk& disk : disks) entries.push_back({disk.device, disk.device, true, "MODEL", disk.serial, "FW"});
    return entries;
  }
  platform::DeviceOpenResult OpenAta(const std::string& id) override {
    for (std::size_t i = 0; i < disks.size(); ++i) {
      // Handles are the index plus one, which keeps 0 for failed opens. Execute subtracts the one
      // again: disk 1 has handle 2 and is read from disks.at(1).
      if (disks[i].device == id) return {DeviceError::None, i + 1};
    }
    return {DeviceError::NotFound, 0};
  }
  // Answers IDENTIFY with the serial the disk has at the moment of the call, which is what lets a
  // test swap the drive after discovery. Other commands get a zeroed sector.
  platform::AtaReply Execute(std::uint64_t device, const platform::AtaCommand& command) override {
    platform::AtaReply reply;
    if (platform::ClassifyAtaCommand(command.registers) == platform::AtaRequest::Identify) {
      platform::AtaIdentifySector identify{};
      // Of the IDENTIFY fields just the serial is filled in; model and firmware stay zero,
      // although the listing gives "MODEL" and "FW".
      platform::StoreAtaString(identify.Serial, sizeof identify.Serial, disks.at(device - 1).serial);
      reply.SetSector(platform::ToSector(identify));
    } else {
      reply.SetSector(platform::AtaSector{});
    }
    return reply;
  }
  void Close(std::uint64_t) override {}
};

class DriveChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    // Device nodes stand in as plain files, with a by-id link to the second.
    for (const char* name : {"sda", "sdb", "nvme0"}) ovix::testing::WriteFileBytes(dir_.File(name), "");
#ifndef _WIN32  // links as POSIX systems have them (Wine has none)
    fs::create_directories(dir_.File("by-id"));
    // The link target is relative to the by-id folder that holds the link, hence the "../".
    fs::create_symlink("../sdb", dir_.File("by-id/ata-MODEL_S-B"));
#endif
    // nvme0 is left out on purpose: the file exists, but no listed disk has that path, so a test
    // can ask for a real path that is no drive.
    backend_->disks = {{dir_.File("sda"), "S-A"}, {dir_.File("sdb"), "S-B"}};
    set_ = std::make_shared<drives::DriveSet>(backend_);
  }

  // Resolves a -d argument on a fresh ToolDrives, so no request carries over from one name to the
  // next. A name that matches no drive leaves through the CliError that ResolveRequest throws.
  ToolDrives Resolved(const std::string& name) {
    ToolDrives found(set_, "", std::nullopt);
    Options options;
    options.DriveName = name;
    found.ResolveRequest(options);
    return found;
  }

  ovix::testing::TempDir dir_;
  // Shared with set_, so a test can still change the disks after the set has been built.
  std::shared_ptr<ListedDisks> backend_ = std::make_shared<ListedDisks>();
  std::shared_ptr<drives::DriveSet> set_;
};

TEST_F(DriveChoice, ByDevicePathLinkOrSerial) {
  // Each spelling maps to the drive number it must give. The path by-id/../sdb goes through an
  // existing folder and back, so it names the same file as sdb without being the same text.
  const std::map<std::string, int> cases = {
      {dir_.File("sda"), 0},
      {dir_.File("sdb"), 1},
#ifndef _WIN32
      {dir_.File("by-id/ata-MODEL_S-B"), 1},
      {dir_.File("by-id/../sdb"), 1},
#endif
      {"serial:S-A", 0},
      {"serial:S-B", 1},
  };
  for (const auto& [name, number] : cases) {
    SCOPED_TRACE(name);
    const ToolDrives found = Resolved(name);
    EXPECT_EQ(found.RequestedAta(), number);
    EXPECT_FALSE(found.RequestedNvme());
  }
}

TEST_F(DriveChoice, ANameOfNoDriveFailsWithWhatWasAsked) {
  // "S-" is the start of both listed serials and must still fail, so a serial has to match as a
  // whole. The two paths, one existing and one not, get the same message.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"serial:S-C", "no drive has serial number \"S-C\""},
      {"serial:S-", "no drive has serial number \"S-\""},
      {dir_.File("nvme0"), dir_.File("nvme0") + " is none of the drives found (ovixsmart list shows them)"},
      {dir_.File("nowhere"), dir_.File("nowhere") + " is none of the drives found (ovixsmart list shows them)"},
  };
  for (const auto& [name, message] : cases) {
    SCOPED_TRACE(name);
    try {
      Resolved(name);
      // Reached when ResolveRequest did not throw; without it an accepted name would pass the test
      // unnoticed.
      ADD_FAILURE() << "accepted";
    } catch (const CliError& error) {
      EXPECT_EQ(error.Code(), kExitNoDrive);
      EXPECT_EQ(std::string(error.what()), message);
    }
  }
}

// Numbers follow the listing; a disk that took another's place since discovery is not read
// under the serial discovery gave.
TEST_F(DriveChoice, AReadThatFindsAnotherDriveBehindTheIdFails) {
  ToolDrives found(set_, "", std::nullopt);
  // The count is asked for before the serial changes, so the drives are known as S-A and S-B when
  // the read finds S-NEW.
  ASSERT_EQ(found.DriveCount(), 2);
  backend_->disks[1].serial = "S-NEW";
  const AtaDriveRead read = found.Read(1);
  EXPECT_FALSE(read.Tests);
  EXPECT_EQ(found.DescribeReadFailure(read),
            "drive 1 changed: its device now holds another drive (serial \"S-NEW\"); nothing was read");
  EXPECT_FALSE(read.Reading.Data) << "nothing of the other drive is kept";
}

}  // namespace
}  // namespace ovix::cli
