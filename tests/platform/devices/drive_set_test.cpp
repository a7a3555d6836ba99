// Which drive each device path reaches: file order in the folder, the path forms, SMARTVSD on
// the 9x family, and real drives' skdump blobs and QEMU sectors served unchanged.
#include <gtest/gtest.h>

#include <filesystem>

#include "../winapi/SmartCalls.h"
#include "AtaSectors.h"
#include "OvixPlatform.h"
#include "TestDrives.h"

namespace {

using namespace ovix::testing;
namespace platform = ovix::platform;

// ATA strings keep the two characters of each 16-bit word swapped, so every pair is read back
// second byte first: the stored bytes "EZOR" become "ZERO". The space padding is cut from the end;
// if the field is nothing but spaces, find_last_not_of gives npos, npos + 1 wraps to 0 and the
// result is empty.
std::string ModelOf(const SmartCall& call) {
  const auto identify = platform::FromSector<platform::AtaIdentifySector>(call.Sector());
  std::string model;
  for (std::size_t i = 0; i < sizeof identify.Model; i += 2) {
    model += identify.Model[i + 1];
    model += identify.Model[i];
  }
  return model.substr(0, model.find_last_not_of(' ') + 1);
}

// The two marker strings keep a path that does not open apart from a drive that opens but fails
// IDENTIFY, so a failed EXPECT_EQ shows which step went wrong. On a PhysicalDrive path the path
// alone picks the drive: callers leave driveNumber at 0 even for PhysicalDrive5.
std::string ModelAt(const std::string& path, BYTE driveNumber = 0) {
  const OpenedDevice device(path);
  if (!device.IsOpen()) return "<no open>";
  const SmartCall call = SendData(device.Get(), IdentifyRegisters(), driveNumber);
  return call.ok ? ModelOf(call) : "<failed>";
}

// The model is pasted in without JSON escaping, so it must hold no quote or backslash.
std::string Profile(const std::string& model) { return R"({"model": ")" + model + "\"}"; }

class DriveSet : public ::testing::Test {
 protected:
  // The OS family is set outside the fixture object and would outlast a test that switches to
  // Win9x. Tests that expect SMARTVSD to stay closed at first rely on this reset.
  void TearDown() override { platform::SetOsFamily(platform::OsFamily::NT); }
  SimulatedDriveSet drives_;
};

#ifndef _WIN32  // names that differ only in case, and UTF-8 names: POSIX file systems
// Names compare byte by byte, not as numbers: "10.json" precedes "9.json" because '1' (0x31) is
// below '9' (0x39), and 'B' (0x42) precedes 'a' (0x61). The bytes must compare as unsigned, or the
// name starting with 0xC3 would come first instead of last.
TEST_F(DriveSet, DrivesAreNumberedByByteWiseFileNameOrder) {
  drives_.Add("b.json", Profile("LOWER B"));
  drives_.Add("B.json", Profile("UPPER B"));
  drives_.Add("9.json", Profile("NINE"));
  drives_.Add("10.json", Profile("TEN"));
  // Blobs and JSON profiles share one numbering: a.skdump falls between B.json and b.json and
  // becomes drive 3.
  drives_.AddFixture("skdump/ST320410A--3.39.skdump", "a.skdump");
  drives_.Add("\xC3\xA9.json", Profile("HIGH BYTE"));  // sorts after every ASCII name
  drives_.Add("notes.txt", "not a drive");
  // The contents of this file and the next are invalid JSON, so taking either name for a drive
  // file would make Use() fail instead of quietly shifting the numbers.
  drives_.Add("c.json.bak", "{ broken");
  drives_.Add("d.JSON", "{ broken");
  // Counted as a drive, this folder would take number 5 and push HIGH BYTE to 6.
  std::filesystem::create_directory(drives_.Path() + "/e.json");
  drives_.Use();

  const std::vector<std::string> expected = {"TEN", "NINE", "UPPER B", "ST320410A", "LOWER B", "HIGH BYTE"};
  for (std::size_t n = 0; n < expected.size(); ++n) {
    EXPECT_EQ(ModelAt("\\\\.\\PhysicalDrive" + std::to_string(n)), expected[n]) << n;
  }
  EXPECT_EQ(ModelAt("\\\\.\\PhysicalDrive6"), "<no open>");
}
#endif

TEST_F(DriveSet, OnlyCanonicalDriveNumbersNameADrive) {
  // Zero padding makes byte order agree with numeric order. Without it the order would be 0, 1,
  // 10, 11, 2 and so on, and number 11 would reach D9.
  for (int i = 0; i < 12; ++i)
    drives_.Add((i < 10 ? "0" : "") + std::to_string(i) + ".json", Profile("D" + std::to_string(i)));
  drives_.Use();
  struct Case {
    const char* path;
    const char* model;
  };
  // A null model means the path must not open. 12 is one past the last drive, and
  // 18446744073709551616 is 2^64, which would wrap to 0 in an unchecked 64-bit parse and wrongly
  // reach D0.
  const Case kCases[] = {
      {"\\\\.\\PhysicalDrive0", "D0"},
      {"\\\\.\\PhysicalDrive11", "D11"},
      {"\\\\.\\PhysicalDrive12", nullptr},
      {"\\\\.\\PhysicalDrive00", nullptr},
      {"\\\\.\\PhysicalDrive01", nullptr},
      {"\\\\.\\PhysicalDrive+1", nullptr},
      {"\\\\.\\PhysicalDrive-1", nullptr},
      {"\\\\.\\PhysicalDrive 1", nullptr},
      {"\\\\.\\PhysicalDrive1 ", nullptr},
      {"\\\\.\\PhysicalDrive1x", nullptr},
      {"\\\\.\\PhysicalDrive", nullptr},
      {"\\\\.\\PhysicalDrive4294967295", nullptr},
      {"\\\\.\\PhysicalDrive18446744073709551616", nullptr},
      {"\\\\.\\physicaldrive1", nullptr},
      {"\\\\.\\PhysicalDisk1", nullptr},
      {"\\\\.\\C:", nullptr},
  };
  for (const Case& c : kCases) {
    // Cleared before each path so that an error code left by an earlier row cannot satisfy the
    // check below.
    SetLastError(ERROR_SUCCESS);
    if (c.model != nullptr) {
      EXPECT_EQ(ModelAt(c.path), c.model) << c.path;
    } else {
      EXPECT_FALSE(OpenedDevice(c.path).IsOpen()) << c.path;
      // The temporary device is already destroyed here, so the error code of the failed open has
      // to survive its destructor.
      EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND) << c.path;
    }
  }
  // Each row opens exactly once in either branch, so refused paths count as attempts too. The
  // total holds only if the counter stands at zero when the loop starts.
  EXPECT_EQ(platform::OpenAttempts(), static_cast<int>(std::size(kCases)));
}

TEST_F(DriveSet, SmartVsdOpensOnlyOnThe9xFamilyAndPicksTheDriveByNumber) {
  drives_.Add("0.json", Profile("ZERO"));
  drives_.Add("1.json", Profile("ONE"));
  // This drive is part of the set and keeps number 2, but its profile makes opening it fail.
  drives_.Add("2.json", R"({"model": "HIDDEN", "fail": ["open"]})");
  drives_.Use();
  EXPECT_FALSE(OpenedDevice("\\\\.\\SMARTVSD").IsOpen());
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  platform::SetOsFamily(platform::OsFamily::Win9x);
  const OpenedDevice vsd("\\\\.\\SMARTVSD");
  ASSERT_TRUE(vsd.IsOpen());
  // Asking for drive 1 before drive 0 on the same handle shows that the number in each request
  // picks the drive, not the handle or an earlier request.
  EXPECT_EQ(ModelOf(SendData(vsd.Get(), IdentifyRegisters(), 1)), "ONE");
  EXPECT_EQ(ModelOf(SendData(vsd.Get(), IdentifyRegisters(), 0)), "ZERO");

  const SmartCall unreachable = SendData(vsd.Get(), IdentifyRegisters(), 2);
  EXPECT_FALSE(unreachable.ok);
  // A drive that exists but cannot be opened gives a different error from a number with no drive,
  // which the loop below expects to be an invalid parameter.
  EXPECT_EQ(unreachable.error, ERROR_NOT_READY);
  // 3 is the first number past the set and 255 the largest a BYTE holds.
  for (BYTE missing : {3, 255}) {
    const SmartCall call = SendData(vsd.Get(), IdentifyRegisters(), missing);
    EXPECT_FALSE(call.ok);
    EXPECT_EQ(call.error, ERROR_INVALID_PARAMETER);
  }
  // Physical drive paths still reach their drives.
  EXPECT_EQ(ModelAt("\\\\.\\PhysicalDrive1"), "ONE");
}

TEST_F(DriveSet, SmartVsdAndPhysicalPathShareTheDriveState) {
  drives_.Add("0.json", R"({"smart_enabled": false})");
  drives_.Use();
  platform::SetOsFamily(platform::OsFamily::Win9x);
  {
    // The inner block ends this handle's life before the physical path is opened, so the enabled
    // state can only be seen below if it belongs to the drive and not to the handle.
    const OpenedDevice vsd("\\\\.\\SMARTVSD");
    ASSERT_TRUE(SendCommand(vsd.Get(), SmartRegisters(SMART_ENABLE_OPERATIONS)).ok);
  }
  const OpenedDevice physical("\\\\.\\PhysicalDrive0");
  EXPECT_TRUE(SendData(physical.Get(), SmartRegisters(SMART_READ_DATA)).ok);
}

TEST_F(DriveSet, SmartVsdOpensOnAnEmptySetButReachesNoDrive) {
  // Nothing was added, so the folder is empty. That is a valid set: opening SMARTVSD needs no
  // drive, and only the request for drive 0 fails.
  drives_.Use();
  platform::SetOsFamily(platform::OsFamily::Win9x);
  const OpenedDevice vsd("\\\\.\\SMARTVSD");
  ASSERT_TRUE(vsd.IsOpen());
  EXPECT_FALSE(SendData(vsd.Get(), IdentifyRegisters(), 0).ok);
}

TEST_F(DriveSet, MissingFolderIsAnErrorNamingItAndKeepsThePreviousSet) {
  drives_.Add("0.json", Profile("KEPT"));
  drives_.Use();
  const std::string missing = drives_.Path() + "/no-such-folder";
  try {
    platform::UseSimulatedDrives(missing);
    FAIL() << "no error for a missing folder";
  } catch (const std::runtime_error& e) {
    // Only the presence of the path is checked, which leaves the rest of the wording free.
    EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
  }
  EXPECT_EQ(ModelAt("\\\\.\\PhysicalDrive0"), "KEPT");
}

// The fixtures hold IDFY, SMST, SMDT and SMTH records in this order, each after an 8-byte header.
struct BlobLayout {
  // With these headers and payloads the offsets come to 8, 528, 540 and 1060, and a whole fixture
  // is 1060 + 512 = 1572 bytes.
  static constexpr std::size_t kIdentify = 8;
  static constexpr std::size_t kStatus = 8 + 512 + 8;
  static constexpr std::size_t kData = kStatus + 4 + 8;
  static constexpr std::size_t kThresholds = kData + 512 + 8;
};

// The copy is unchecked: the caller must make sure that a full sector lies in bytes from offset
// on.
platform::AtaSector SectorAt(const std::string& bytes, std::size_t offset) {
  platform::AtaSector sector{};
  std::memcpy(sector.data(), bytes.data() + offset, sector.size());
  return sector;
}

TEST_F(DriveSet, RealDrivesSkdumpBlobsAreServedUnchanged) {
  const std::filesystem::path folder = FixturePath("skdump");
  int blobs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    SCOPED_TRACE(entry.path().filename().string());
    const std::string bytes = ReadFileBytes(entry.path().string());
    // Has to come before the SectorAt calls, which read at fixed offsets and would run past the
    // end of a shorter file.
    ASSERT_EQ(bytes.size(), BlobLayout::kThresholds + 512);
    // A new set for each blob, in place of the fixture's drives_, keeps the blob alone in its
    // folder and therefore drive 0.
    SimulatedDriveSet set;
    set.AddFixture("skdump/" + entry.path().filename().string(), "0.skdump");
    ASSERT_NO_THROW(set.Use());
    const OpenedDevice device("\\\\.\\PhysicalDrive0");
    ASSERT_TRUE(device.IsOpen());
    EXPECT_EQ(SendData(device.Get(), IdentifyRegisters()).Sector(), SectorAt(bytes, BlobLayout::kIdentify));
    EXPECT_EQ(SendData(device.Get(), SmartRegisters(SMART_READ_DATA)).Sector(), SectorAt(bytes, BlobLayout::kData));
    EXPECT_EQ(SendData(device.Get(), SmartRegisters(SMART_READ_THRESHOLDS)).Sector(),
              SectorAt(bytes, BlobLayout::kThresholds));
    // Four zero bytes in the status record mean a failing drive and any other value a healthy one.
    // SMART RETURN STATUS reports this in the cylinder low register, 0x4F for good and 0xF4 for a
    // threshold exceeded.
    const bool healthy = bytes.substr(BlobLayout::kStatus, 4) != std::string(4, '\0');
    EXPECT_EQ(SendCommand(device.Get(), SmartRegisters(SMART_RETURN_STATUS)).Registers().bCylLowReg,
              healthy ? 0x4F : 0xF4);
    // The blobs carry no log record, and reading the log then succeeds with a sector of zeros.
    EXPECT_EQ(SendData(device.Get(), ReadLogRegisters(1)).Sector(), platform::AtaSector{});
    ++blobs;
  }
  // Without the count, an empty or incomplete fixture folder would pass with little or nothing
  // tested.
  EXPECT_EQ(blobs, 13);
}

TEST_F(DriveSet, BlobRecordsMayComeInAnyOrderAndUnknownTagsAreSkipped) {
  // The length is written high byte first, so 512 becomes 00 00 02 00. The braces build the string
  // from a list of characters, which keeps the zero bytes.
  const auto record = [](const std::string& tag, const std::string& payload) {
    const auto size = static_cast<std::uint32_t>(payload.size());
    return tag + std::string{char(size >> 24), char(size >> 16), char(size >> 8), char(size)} + payload;
  };
  platform::AtaSector identify{};
  // Two nonzero bytes, so that a sector of zeros served by mistake cannot equal this one.
  identify[54] = 'Q';
  identify[55] = 'X';
  // The status comes before the identify record, the unknown "ZZZZ" has an odd length of 15 bytes,
  // and "NOTE" is empty and ends the file right after its header.
  const std::string blob = record("SMST", std::string(4, '\0')) + record("ZZZZ", "anything at all") +
                           record("IDFY", std::string(identify.begin(), identify.end())) + record("NOTE", "");
  drives_.Add("0.skdump", blob);
  drives_.Use();
  const OpenedDevice device("\\\\.\\PhysicalDrive0");
  EXPECT_EQ(SendData(device.Get(), IdentifyRegisters()).Sector(), identify);
  EXPECT_EQ(SendCommand(device.Get(), SmartRegisters(SMART_RETURN_STATUS)).Registers().bCylLowReg, 0xF4);
  EXPECT_EQ(SendData(device.Get(), SmartRegisters(SMART_READ_DATA)).Sector(), platform::AtaSector{});
}

TEST_F(DriveSet, QemuDiskSectorsGivenAsHexAreServedUnchanged) {
  const std::string identify = ReadFileBytes(FixturePath("qemu-harddisk/identify_device.bin"));
  const std::string data = ReadFileBytes(FixturePath("qemu-harddisk/smart_read_data.bin"));
  const std::string thresholds = ReadFileBytes(FixturePath("qemu-harddisk/smart_read_thresholds.bin"));
  const std::string log = ReadFileBytes(FixturePath("qemu-harddisk/smart_read_log_01.bin"));
  drives_.Add("0.json", R"({"identify_sector": ")" + HexSector(identify.data()) + R"(", "data_sector": ")" +
                            HexSector(data.data()) + R"(", "threshold_sector": ")" + HexSector(thresholds.data()) +
                            R"(", "error_log_sector": ")" + HexSector(log.data()) + "\"}");
  drives_.Use();
  // The profile names no model, so this text comes from the identify sector. It has 13 characters,
  // so its last pair is "K" and a padding space.
  EXPECT_EQ(ModelAt("\\\\.\\PhysicalDrive0"), "QEMU HARDDISK");
  const OpenedDevice device("\\\\.\\PhysicalDrive0");
  EXPECT_EQ(SendData(device.Get(), SmartRegisters(SMART_READ_DATA)).Sector(), SectorAt(data, 0));
  EXPECT_EQ(SendData(device.Get(), SmartRegisters(SMART_READ_THRESHOLDS)).Sector(), SectorAt(thresholds, 0));
  EXPECT_EQ(SendData(device.Get(), ReadLogRegisters(1)).Sector(), SectorAt(log, 0));
}

}  // namespace
