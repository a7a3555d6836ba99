// The SG_IO backend behind the OS calls, on a fake sysfs and /dev, with the ioctl replaced by a
// scripted disk: which device paths open which disks, what is sent for each request, and what comes
// back in the record.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "AtaCommands.h"
#include "AtaSectors.h"
#include "DeviceSelection.h"
#include "OvixPlatform.h"
#include "SgDriveBackend.h"
#include "SmartIoctl.h"
#include "TestDrives.h"
#include "WinApi.h"

namespace ovix::platform {
namespace {

using ovix::testing::TempDir;
using ovix::testing::WriteFileBytes;

// What the scripted disk answers to the next SG_IO.
struct Answer {
  // When not zero, Serve returns it as the failed ioctl's errno and delivers none of the fields
  // below.
  int errnoValue = 0;
  std::uint8_t status = 0;
  std::uint16_t hostStatus = 0;
  // Cut to the size of the caller's sense buffer when it is delivered.
  std::vector<std::uint8_t> sense;
  std::vector<std::uint8_t> data;  // copied into the transfer buffer; the rest is the residue
};

// One entry for each request that reaches Serve, including those it answers with an errno.
struct SentRequest {
  std::string disk;  // the /dev file the request went to
  std::vector<std::uint8_t> cdb;
  int direction = 0;
  unsigned length = 0;
  unsigned timeout = 0;
  // Filled only for SG_DXFER_TO_DEV and copied, so it can be compared after the request's own
  // buffer is gone.
  std::vector<std::uint8_t> dataOut;  // what went to the drive
};

// Descriptor sense with an ATA Status Return descriptor, as libata builds it.
std::vector<std::uint8_t> DescriptorSense(std::uint8_t key, std::uint8_t asc, std::uint8_t ascq, std::uint8_t error,
                                          std::uint8_t lbaMid, std::uint8_t lbaHigh, std::uint8_t status) {
  // Eight header bytes, the last giving 14 further bytes, then the descriptor: type 0x09 with 0x0C
  // = 12 bytes after its own length, 22 in all. The EXTEND byte at index 10 is 0, so only the low
  // register halves count: LBA mid at 17, LBA high at 19, device at 20, status at 21.
  return {0x72, key, asc, ascq, 0, 0, 0, 14, 0x09, 0x0C, 0, error, 0, 0, 0, 0, 0, lbaMid, 0, lbaHigh, 0xA0, status};
}

// Each test starts with sda, sdb and sdc, of which sda and sdc are ATA disks. Requests go in
// either through the OS calls (Send) or straight to a backend made in the test, and with the
// scripted ioctl both ways end in Serve, which answers from answer_ and records in sent_. answer_
// is looked at for each request, so a test can change it between two of them.
class SgBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // sdb is a plain SCSI disk: PhysicalDrive1 must be sdc.
    AddDisk("sda", "ATA     ");
    AddDisk("sdb", "QEMU    ");
    AddDisk("sdc", "ATA     ");
    MakeBackend();
  }

  void TearDown() override {
    // SetOsFamily acts beyond the fixture, so the 9x test's choice must be undone before the next
    // test.
    SetOsFamily(OsFamily::NT);
    UseSimulatedDrives(noDrives_.Path());  // no test reaches the machine's drives
  }

  // The vendor text decides whether a disk counts as ATA. Calling this again for the same name
  // rewrites the vendor, which is how sdb later becomes an ATA disk. Without a node the disk is in
  // sysfs but has nothing to open.
  void AddDisk(const std::string& name, const std::string& vendor, bool withDevNode = true) {
    const auto dir = std::filesystem::path(sysfs_.Path()) / "block" / name / "device";
    std::filesystem::create_directories(dir);
    WriteFileBytes((dir / "vendor").string(), vendor + "\n");
    // An empty plain file is enough as the device node, because the replaced ioctl only needs a
    // descriptor it can trace back to a name.
    if (withDevNode) WriteFileBytes(dev_.File(name), "");
  }

  SgDriveSettings Settings() {
    SgDriveSettings settings;
    settings.sysfsRoot = sysfs_.Path();
    settings.devRoot = dev_.Path();
    // Captures the fixture, so a backend made from these settings must not send anything once the
    // fixture is gone.
    settings.sgIo = [this](int fd, sg_io_hdr_t& io) { return Serve(fd, io); };
    return settings;
  }

  void MakeBackend() { InstallDeviceBackend(MakeSgDriveBackend(Settings())); }

  // Takes the place of the SG_IO ioctl. 0 means the ioctl itself went through, and the disk's own
  // verdict is then in the status, host status and sense fields; any other value is an errno.
  int Serve(int fd, sg_io_hdr_t& io) {
    // Called before sentMutex_ is taken: the hook may block, and a request to another disk must
    // still be able to pass through here meanwhile.
    if (beforeAnswer_) beforeAnswer_(fd);
    std::lock_guard lock(sentMutex_);
    SentRequest sent;
    char link[4096] = {};
    // The descriptor's /proc link gives the path that was opened. The link text has no terminator,
    // so its returned length is used; a failed call leaves the disk name empty.
    const ssize_t length = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link - 1);
    sent.disk = std::filesystem::path(std::string(link, length > 0 ? length : 0)).filename().string();
    sent.cdb.assign(io.cmdp, io.cmdp + io.cmd_len);
    sent.direction = io.dxfer_direction;
    sent.length = io.dxfer_len;
    sent.timeout = io.timeout;
    if (io.dxfer_direction == SG_DXFER_TO_DEV) {
      const auto* bytes = static_cast<const std::uint8_t*>(io.dxferp);
      sent.dataOut.assign(bytes, bytes + io.dxfer_len);
    }
    // Stored before the errno return, so an empty sent_ proves that the backend never tried the
    // ioctl.
    sent_.push_back(sent);
    if (answer_.errnoValue != 0) return answer_.errnoValue;
    io.status = answer_.status;
    io.host_status = answer_.hostStatus;
    // Never more than the caller's sense buffer holds; sb_len_wr reports how much of it was
    // written.
    const std::size_t senseLength = std::min<std::size_t>(answer_.sense.size(), io.mx_sb_len);
    if (senseLength > 0) std::memcpy(io.sbp, answer_.sense.data(), senseLength);
    io.sb_len_wr = static_cast<unsigned char>(senseLength);
    const std::size_t dataLength = std::min<std::size_t>(answer_.data.size(), io.dxfer_len);
    // Skipped at length zero, since a command without data may come with a null transfer pointer.
    if (dataLength > 0) std::memcpy(io.dxferp, answer_.data.data(), dataLength);
    // The residue is what was asked for but not delivered: 312 answer bytes for a 512-byte request
    // leave 200.
    io.resid = static_cast<int>(io.dxfer_len - dataLength);
    return 0;
  }

  static HANDLE Open(const std::string& path) {
    return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
  }

  static HANDLE OpenOk(const std::string& path) {
    const HANDLE device = Open(path);
    // EXPECT and not ASSERT, which cannot be used in a function that returns a value; after a
    // failed open the test goes on with an invalid handle.
    EXPECT_NE(device, INVALID_HANDLE_VALUE) << path << " error " << GetLastError();
    return device;
  }

  // The error an open of `path` fails with, or ERROR_SUCCESS.
  static DWORD OpenError(const std::string& path) {
    const HANDLE device = Open(path);
    // Read straight after the failed open, before another call can replace the error.
    if (device == INVALID_HANDLE_VALUE) return GetLastError();
    CloseHandle(device);
    return ERROR_SUCCESS;
  }

  // Sends one request record; `out` is sized to the output length (plus the placeholder byte).
  // Returns ERROR_SUCCESS or the error the call failed with.
  static DWORD Send(HANDLE device, DWORD code, IDEREGS registers, DWORD outLength, std::vector<std::uint8_t>& out,
                    DWORD& returned, BYTE driveNumber = 0, DWORD inLength = SENDCMDINPARAMS_REQUEST_LENGTH) {
    SENDCMDINPARAMS in{};
    in.cBufferSize = code == SMART_RCV_DRIVE_DATA ? 512 : 0;
    in.irDriveRegs = registers;
    in.bDriveNumber = driveNumber;
    // The 0xEE filler and the 0xFFFF count are values no test expects back, so bytes or a count
    // the call did not write stand out.
    out.assign(outLength + 1, 0xEE);
    returned = 0xFFFF;
    return DeviceIoControl(device, code, &in, inLength, out.data(), outLength, &returned, nullptr) ? ERROR_SUCCESS
                                                                                                  : GetLastError();
  }

  DWORD Send(HANDLE device, DWORD code, IDEREGS registers, DWORD outLength, std::vector<std::uint8_t>& out,
             BYTE driveNumber = 0, DWORD inLength = SENDCMDINPARAMS_REQUEST_LENGTH) {
    // Keeps the count in the shared member returned_, so requests that overlap on two threads use
    // the static overload with a count of their own.
    return Send(device, code, registers, outLength, out, returned_, driveNumber, inLength);
  }

  static IDEREGS Smart(BYTE features, BYTE count = 0, BYTE number = 0) {
    // In the order features, count, sector number, cylinder low and high, drive/head, command,
    // reserved. The two cylinder values are the signature that SMART commands carry.
    return {features, count, number, SMART_CYL_LOW, SMART_CYL_HI, 0xA0, ATA_SMART_COMMAND, 0};
  }

  TempDir sysfs_;
  TempDir dev_;
  TempDir noDrives_;
  // Serve reads it under sentMutex_ but tests write it without the lock, so it may change only
  // while no request is running.
  Answer answer_;
  std::function<void(int fd)> beforeAnswer_;  // runs on the requesting thread before the disk answers
  std::mutex sentMutex_;
  std::vector<SentRequest> sent_;
  DWORD returned_ = 0;
};

TEST_F(SgBackendTest, PhysicalDriveNumbersSkipDisksWithoutAtaTranslation) {
  std::vector<std::uint8_t> out;
  const HANDLE drive0 = OpenOk("\\\\.\\PhysicalDrive0");
  const HANDLE drive1 = OpenOk("\\\\.\\PhysicalDrive1");
  answer_.data.assign(512, 0x11);
  // The higher number is asked first, so sent_ shows the order of the requests and not that of the
  // disks.
  EXPECT_EQ(Send(drive1, SMART_RCV_DRIVE_DATA, Smart(SMART_READ_DATA), 528, out), ERROR_SUCCESS);
  EXPECT_EQ(Send(drive0, SMART_RCV_DRIVE_DATA, Smart(SMART_READ_DATA), 528, out), ERROR_SUCCESS);
  ASSERT_EQ(sent_.size(), 2u);
  EXPECT_EQ(sent_[0].disk, "sdc");
  EXPECT_EQ(sent_[1].disk, "sda");
  CloseHandle(drive0);
  CloseHandle(drive1);
  // The handle was good a moment ago; once closed it must be refused, not lead to the disk again.
  EXPECT_EQ(Send(drive0, SMART_RCV_DRIVE_DATA, Smart(SMART_READ_DATA), 528, out), ERROR_INVALID_HANDLE);
}

TEST_F(SgBackendTest, EachDriveNumberNamesItsDisk) {
  EXPECT_EQ(DeviceName(0), dev_.Path() + "/sda");
  EXPECT_EQ(DeviceName(1), dev_.Path() + "/sdc");
  // Only two disks count, so 2 is the first number past the end.
  EXPECT_EQ(DeviceName(2), "");
  EXPECT_EQ(DeviceName(-1), "");
  UseSimulatedDrives(ovix::testing::SamplesPath());
  EXPECT_EQ(DeviceName(0), "");
}

// Drive ids are the disks' devices: a disk that joins the listing in front moves the numbers behind
// it, never an id; an id opens its own disk or nothing, never a path outside the listing.
TEST_F(SgBackendTest, IdsStayWithTheirDisksWhenTheListingChanges) {
  SgDriveSettings settings;
  settings.sysfsRoot = sysfs_.Path();
  settings.devRoot = dev_.Path();
  settings.sgIo = [this](int fd, sg_io_hdr_t& io) { return Serve(fd, io); };
  // Used directly and not installed, so ids and results are seen without the OS calls in between.
  const std::shared_ptr<DeviceBackend> backend = MakeSgDriveBackend(settings);
  std::vector<std::string> ids;
  for (const AtaDriveEntry& entry : backend->ListAtaDrives()) {
    ids.push_back(entry.id);
    EXPECT_EQ(entry.osDevice, entry.id);
    // The fake sysfs holds no identity page for these disks yet.
    EXPECT_FALSE(entry.identityKnown);
  }
  EXPECT_EQ(ids, (std::vector<std::string>{dev_.Path() + "/sda", dev_.Path() + "/sdc"}));

  AddDisk("sdb", "ATA     ");  // sdb now answers ATA commands: it comes in front of sdc
  EXPECT_EQ(backend->DeviceName(1), dev_.Path() + "/sdb");
  // The id was taken when sdc was number 1. It still opens sdc, although number 1 is now sdb.
  const DeviceOpenResult byId = backend->OpenAta(dev_.Path() + "/sdc");
  ASSERT_EQ(byId.error, DeviceError::None);
  answer_.data.assign(512, 0x11);
  EXPECT_EQ(backend->Execute(byId.device, SmartReadDataCommand()).error, DeviceError::None);
  backend->Close(byId.device);
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0].disk, "sdc");

  WriteFileBytes(dev_.File("sdz"), "");  // a device node, but no disk of the listing
  // A node that sysfs does not list, a device outside devRoot, a path that goes through .. and an
  // empty id: an id has to match an entry of the listing.
  for (const std::string& id : {dev_.Path() + "/sdz", std::string("/dev/null"), dev_.Path() + "/../sda", std::string()}) {
    EXPECT_EQ(backend->OpenAta(id).error, DeviceError::NotFound) << id;
  }
}

// The ATA Information VPD page as the kernel keeps it: its header, then IDENTIFY data at byte 60.
std::string AtaInformationPage(const std::string& model, const std::string& serial, std::uint8_t pageCode = 0x89) {
  // 60 bytes of header and 512 of IDENTIFY data. Bytes 2 and 3 give the length after the first
  // four bytes: 0x0238 = 568 = 572 - 4.
  std::string page(572, '\0');
  page[1] = static_cast<char>(pageCode);
  page[2] = 0x02;
  page[3] = 0x38;
  // The command that produced the data: IDENTIFY DEVICE.
  page[56] = static_cast<char>(0xEC);
  AtaIdentifySector identify{};
  StoreAtaString(identify.Model, sizeof identify.Model, model);
  StoreAtaString(identify.Serial, sizeof identify.Serial, serial);
  StoreAtaString(identify.Firmware, sizeof identify.Firmware, "FW1");
  const AtaSector sector = ToSector(identify);
  std::memcpy(page.data() + 60, sector.data(), sector.size());
  return page;
}

// A disk is known from what the kernel read at probe time, so listing it sends it nothing; where
// the page is missing or is not the ATA one, the listing says the identity is unknown.
TEST_F(SgBackendTest, ListingTakesIdentityFromTheKernelsAtaInformationPage) {
  const auto device = std::filesystem::path(sysfs_.Path()) / "block";
  WriteFileBytes((device / "sda" / "device" / "vpd_pg89").string(), AtaInformationPage("QEMU HARDDISK", "QM00001"));
  // The layout is the same and the identity inside is readable, but the page code is 0x80, so it
  // must not be used.
  WriteFileBytes((device / "sdc" / "device" / "vpd_pg89").string(), AtaInformationPage("OTHER", "X", 0x80));
  SgDriveSettings settings;
  settings.sysfsRoot = sysfs_.Path();
  settings.devRoot = dev_.Path();
  settings.sgIo = [this](int fd, sg_io_hdr_t& io) { return Serve(fd, io); };
  const std::vector<AtaDriveEntry> drives = MakeSgDriveBackend(settings)->ListAtaDrives();
  ASSERT_EQ(drives.size(), 2u);
  EXPECT_TRUE(drives[0].identityKnown);
  EXPECT_EQ(drives[0].model, "QEMU HARDDISK");
  EXPECT_EQ(drives[0].serial, "QM00001");
  EXPECT_EQ(drives[0].firmware, "FW1");
  EXPECT_FALSE(drives[1].identityKnown);
  EXPECT_TRUE(drives[1].serial.empty());
  EXPECT_TRUE(sent_.empty());
}

TEST_F(SgBackendTest, PathsThatNameNoDiskDoNotOpen) {
  AddDisk("sdd", "ATA     ", /*withDevNode=*/false);  // PhysicalDrive2: in sysfs, no /dev node
  // After the prefix only plain decimal digits count: no sign, leading zero or trailing text.
  // Numbers too large must not wrap round to a real drive; 4294967295 would be -1 in 32 bits. The
  // SMARTVSD device does not open under the NT family.
  for (const char* path : {"\\\\.\\PhysicalDrive2", "\\\\.\\PhysicalDrive3", "\\\\.\\PhysicalDrive",
                           "\\\\.\\PhysicalDrive01", "\\\\.\\PhysicalDrive-1", "\\\\.\\PhysicalDrive+1",
                           "\\\\.\\PhysicalDrive1x", "\\\\.\\PhysicalDrive4294967295",
                           "\\\\.\\PhysicalDrive99999999999999999999999", "/dev/sda", "\\\\.\\SMARTVSD"}) {
    EXPECT_EQ(OpenError(path), ERROR_FILE_NOT_FOUND) << path;
  }
  EXPECT_TRUE(sent_.empty());
}

TEST_F(SgBackendTest, SmartVsdReachesEachDiskByTheRequestsDriveNumberOn9x) {
  // Has to come before the open, since SMARTVSD is a valid path on 9x only.
  SetOsFamily(OsFamily::Win9x);
  const HANDLE vsd = OpenOk("\\\\.\\SMARTVSD");
  std::vector<std::uint8_t> out;
  answer_.data.assign(512, 0x22);
  EXPECT_EQ(Send(vsd, SMART_RCV_DRIVE_DATA, Smart(SMART_READ_DATA), 528, out, 1), ERROR_SUCCESS);
  EXPECT_EQ(Send(vsd, SMART_RCV_DRIVE_DATA, Smart(SMART_READ_DATA), 528, out, 0), ERROR_SUCCESS);
  // The handle covers all disks, so a number past the end shows up only with the request. It fails
  // as a bad parameter and does not reach the disk.
  EXPECT_EQ(Send(vsd, SMART_RCV_DRIVE_DATA, Smart(SMART_READ_DATA), 528, out, 2), ERROR_INVALID_PARAMETER);
  ASSERT_EQ(sent_.size(), 2u);
  EXPECT_EQ(sent_[0].disk, "sdc");
  EXPECT_EQ(sent_[1].disk, "sda");
  CloseHandle(vsd);
}

TEST_F(SgBackendTest, SectorReadComesBackAfterTheHeader) {
  const HANDLE drive = OpenOk("\\\\.\\PhysicalDrive0");
  std::vector<std::uint8_t> sector(512);
  // Multiples of 7 modulo 256 differ from byte to byte, so data shifted by one position would not
  // compare equal.
  for (std::size_t i = 0; i < sector.size(); ++i) sector[i] = static_cast<std::uint8_t>(i * 7);
  answer_.data = sector;
  std::vector<std::uint8_t> out;
  ASSERT_EQ(Send(drive, SMART_RCV_DRIVE_DATA, {0, 1, 1, 0, 0, 0xA0, ATA_IDENTIFY_DEVICE, 0}, 528, out), ERROR_SUCCESS);
  // 16 header bytes and 512 of data.
  EXPECT_EQ(returned_, 528u);
  SENDCMDOUTPARAMS header;
  std::memcpy(&header, out.data(), SENDCMDOUTPARAMS_HEADER_LENGTH);
  EXPECT_EQ(header.cBufferSize, 512u);
  EXPECT_EQ(header.DriverStatus.bDriverError, SMART_NO_ERROR);
  EXPECT_EQ(std::vector<std::uint8_t>(out.begin() + 16, out.begin() + 528), sector);
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0].direction, SG_DXFER_FROM_DEV);
  EXPECT_EQ(sent_[0].length, 512u);
  EXPECT_EQ(sent_[0].timeout, kSgRequestTimeoutMs);
  // 0x85 is the 16-byte pass-through. 0x08 is protocol 4 (PIO data in) shifted left by one; 0x0E =
  // 0x08 + 0x04 + 0x02 says from the device, counted in blocks, with the length in the count
  // field. The registers follow: count at byte 6, LBA low at 8, device at 13, command at 14.
  EXPECT_EQ(sent_[0].cdb, (std::vector<std::uint8_t>{0x85, 0x08, 0x0E, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0xA0, 0xEC, 0}));
}

TEST_F(SgBackendTest, ShortTransferLeavesTheRestOfTheSectorZero) {
  const HANDLE drive = OpenOk("\\\\.\\PhysicalDrive0");
  answer_.data.assign(312, 0x5A);
  std::vector<std::uint8_t> out;
  ASSERT_EQ(Send(drive, SMART_RCV_DRIVE_DATA, Smart(SMART_READ_LOG, 1, 1), 528, out), ERROR_SUCCESS);
  EXPECT_EQ(out[16 + 311], 0x5A);
  // Offset 312 is the first byte the disk did not deliver. It must be 0 and not the 0xEE that Send
  // filled in.
  EXPECT_EQ(out[16 + 312], 0x00);
  EXPECT_EQ(out[16 + 511], 0x00);
}

TEST_F(SgBackendTest, StatusAnswerIsTheReturnedRegisters) {
  const HANDLE drive = OpenOk("\\\\.\\PhysicalDrive0");
  struct Case {
    std::uint8_t lbaMid, lbaHigh;
  };
  // The pair as sent means the drive is healthy, the inverted pair that a threshold was exceeded.
  // Both are answers, so the call succeeds either way.
  for (const Case c : {Case{0x4F, 0xC2}, Case{0xF4, 0x2C}}) {
    answer_.status = 0x02;  // CHECK CONDITION, as CK_COND asks for
    // Sense key 1 with 00h/1Dh says that ATA registers are attached, not that something failed;
    // status 0x50 has the error bit clear.
    answer_.sense = DescriptorSense(0x01, 0x00, 0x1D, 0x00, c.lbaMid, c.lbaHigh, 0x50);
    std::vector<std::uint8_t> out;
    ASSERT_EQ(Send(drive, SMART_SEND_DRIVE_COMMAND, Smart(SMART_RETURN_STATUS), 24, out), ERROR_SUCCESS);
    // 16 header bytes and the eight registers.
    EXPECT_EQ(returned_, 24u);
    IDEREGS registers;
    std::memcpy(&registers, out.data() + 16, sizeof registers);
    EXPECT_EQ(registers.bCylLowReg, c.lbaMid);
    EXPECT_EQ(registers.bCylHighReg, c.lbaHigh);
    EXPECT_EQ(registers.bCommandReg, 0x50);
    EXPECT_EQ(registers.bDriveHeadReg, 0xA0);
    EXPECT_EQ(sent_.back().direction, SG_DXFER_NONE);
  }
}

TEST_F(SgBackendTest, AtaAbortFailsWithTheErrorRegisterInTheHeader) {
  const HANDLE drive = OpenOk("\\\\.\\PhysicalDrive0");
  answer_.status = 0x02;
  // Sense key 0x0B is ABORTED COMMAND. Status 0x51 is 0x50 with the error bit set, which makes the
  // error register's 0x04 (abort) count.
  answer_.sense = DescriptorSense(0x0B, 0x00, 0x00, 0x04, 0x4F, 0xC2, 0x51);
  std::vector<std::uint8_t> out;
  EXPECT_EQ(Send(drive, SMART_RCV_DRIVE_DATA, Smart(SMART_READ_DATA), 528, out), ERROR_IO_DEVICE);
  // Only the header comes back although there was room for 528 bytes; its cBufferSize of 0 says
  // that no data follows.
  EXPECT_EQ(returned_, 16u);
  SENDCMDOUTPARAMS header;
  std::memcpy(&header, out.data(), SENDCMDOUTPARAMS_HEADER_LENGTH);
  EXPECT_EQ(header.cBufferSize, 0u);
  EXPECT_EQ(header.DriverStatus.bDriverError, SMART_IDE_ERROR);
  EXPECT_EQ(header.DriverStatus.bIDEError, 0x04);
}

TEST_F(SgBackendTest, IoctlErrorsMapToTheCallsError) {
  const HANDLE drive = OpenOk("\\\\.\\PhysicalDrive0");
  struct Case {
    int errnoValue;
    DWORD error;
  };
  // Without CAP_SYS_RAWIO the kernel refuses ATA pass-through with EPERM or EACCES.
  for (const Case c : {Case{EPERM, ERROR_ACCESS_DENIED}, Case{EACCES, ERROR_ACCESS_DENIED},
                       Case{ENOTTY, ERROR_INVALID_FUNCTION}, Case{EIO, ERROR_GEN_FAILURE}}) {
    answer_.errnoValue = c.errnoValue;
    std::vector<std::uint8_t> out;
    EXPECT_EQ(Send(drive, SMART_SEND_DRIVE_COMMAND, Smart(SMART_ENABLE_OPERATIONS), 16, out), c.error) << c.errnoValue;
    // The ioctl failed before any drive answer existed, so not even a header is returned, unlike
    // the 16 bytes after an abort by the drive.
    EXPECT_EQ(returned_, 0u);
  }
}

TEST_F(SgBackendTest, RequestsTheChannelNeverSendsAreRefusedUnsent) {
  const HANDLE drive = OpenOk("\\\\.\\PhysicalDrive0");
  struct Case {
    const char* name;
    DWORD code;
    IDEREGS registers;
    DWORD outLength;
    DWORD error;
  };
  // Each row has to be stopped before the ioctl. Two log sectors need 16 + 1024 = 1040 bytes of
  // output, so 528 is too little, and 527 is one byte short for a single sector. The last row has
  // room enough, but asks for data through the control code for commands without data.
  const Case cases[] = {
      {"version query", SMART_GET_VERSION, Smart(SMART_READ_DATA), 528, ERROR_INVALID_FUNCTION},
      {"other sub-command", SMART_SEND_DRIVE_COMMAND, Smart(0xD9), 16, ERROR_INVALID_FUNCTION},
      {"other command", SMART_SEND_DRIVE_COMMAND, {0x02, 0, 0, 0, 0, 0xA0, 0xEF, 0}, 16, ERROR_INVALID_FUNCTION},
      {"log of two sectors without room", SMART_RCV_DRIVE_DATA, Smart(SMART_READ_LOG, 2, 1), 528,
       ERROR_INSUFFICIENT_BUFFER},
      {"read without room", SMART_RCV_DRIVE_DATA, Smart(SMART_READ_DATA), 527, ERROR_INSUFFICIENT_BUFFER},
      {"read as a command", SMART_SEND_DRIVE_COMMAND, Smart(SMART_READ_DATA), 528, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> out;
    EXPECT_EQ(Send(drive, c.code, c.registers, c.outLength, out), c.error) << c.name;
  }
  // An input record of 31 bytes is one short of the full request.
  std::vector<std::uint8_t> out;
  EXPECT_EQ(Send(drive, SMART_SEND_DRIVE_COMMAND, Smart(SMART_ENABLE_OPERATIONS), 16, out, 0, 31),
            ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(sent_.empty());
}

// Several pages in one command, either way: the whole transfer goes in one SG_IO and comes back
// whole; a 48-bit command's high register bytes come back from the descriptor's EXTEND half.
TEST_F(SgBackendTest, MultiSectorReadsDataOutAnd48BitRegisters) {
  const std::unique_ptr<DeviceBackend> backend = MakeSgDriveBackend(Settings());
  const DeviceOpenResult opened = backend->OpenAta(dev_.File("sda"));
  ASSERT_EQ(opened.error, DeviceError::None);
  EXPECT_EQ(backend->Carriage(opened.device), kCarriesEverything);

  answer_.data.assign(1024, 0x11);
  // Each half has its own fill, so sectors swapped or repeated would show.
  std::fill(answer_.data.begin() + 512, answer_.data.end(), 0x22);
  const AtaReply pages = backend->Execute(opened.device, ReadLogExtCommand(0x04, 1, 2));
  ASSERT_EQ(pages.error, DeviceError::None);
  ASSERT_EQ(pages.data.size(), 1024u);
  EXPECT_EQ(pages.Sector(0)->front(), 0x11);
  EXPECT_EQ(pages.Sector(1)->front(), 0x22);
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0].direction, SG_DXFER_FROM_DEV);
  EXPECT_EQ(sent_[0].length, 1024u);
  EXPECT_EQ(sent_[0].cdb.size(), 16u);

  AtaCommand write;
  write.registers = {0xD6, 1, 0xE0, 0x4F, 0xC2, 0xA0, 0xB0};
  write.protocol = AtaProtocol::PioDataOut;
  write.sectors = 1;
  write.data.assign(512, 0x5A);
  // Drops the 1024-byte read answer; otherwise Serve would copy it over the buffer that holds the
  // bytes to be written.
  answer_ = Answer{};
  ASSERT_EQ(backend->Execute(opened.device, write).error, DeviceError::None);
  EXPECT_EQ(sent_.back().direction, SG_DXFER_TO_DEV);
  EXPECT_EQ(sent_.back().dataOut, write.data);

  AtaCommand extendedCheck = CheckPowerModeCommand();
  extendedCheck.extended = true;
  // EXTEND (0x01 at index 10) is set, so the byte in front of each low half counts: 0x12 for
  // count, then 0x34, 0x56 and 0x78 for the LBA. The descriptor has no field for features, which
  // is why the first high byte expected below is 0.
  answer_.sense = {0x72, 0, 0, 0x1D, 0, 0, 0, 14, 0x09, 0x0C, 0x01, 0, 0x12, 0xFF, 0x34, 0, 0x56, 0, 0x78, 0, 0xA0, 0x50};
  answer_.status = 0x02;
  const AtaReply registers = backend->Execute(opened.device, extendedCheck);
  ASSERT_EQ(registers.error, DeviceError::None);
  EXPECT_EQ(registers.registers.count, 0xFF);
  EXPECT_EQ(registers.high, (AtaHighBytes{0, 0x12, 0x34, 0x56, 0x78}));
  backend->Close(opened.device);
}

// A backend on PASS-THROUGH (12) carries 28-bit commands in twelve bytes, and says so.
TEST_F(SgBackendTest, TwelveBytePassThroughCarries28BitCommandsOnly) {
  SgDriveSettings settings = Settings();
  settings.passThrough = PassThroughSize::Twelve;
  const std::unique_ptr<DeviceBackend> backend = MakeSgDriveBackend(settings);
  const DeviceOpenResult opened = backend->OpenAta(dev_.File("sda"));
  ASSERT_EQ(opened.error, DeviceError::None);
  EXPECT_EQ(backend->Carriage(opened.device), kCarries28BitOnly);
  answer_.data.assign(512, 0x06);
  ASSERT_EQ(backend->Execute(opened.device, SmartReadLogCommand(0x06, 1)).error, DeviceError::None);
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0].cdb.size(), 12u);
  EXPECT_EQ(sent_[0].cdb[0], 0xA1);
  // Asked anyway, the backend sends no block it cannot say.
  EXPECT_EQ(backend->Execute(opened.device, ReadLogExtCommand(0x07, 0, 1)).error, DeviceError::InvalidFunction);
  // Still the one request from before: the 48-bit command was turned down without an ioctl.
  EXPECT_EQ(sent_.size(), 1u);
  backend->Close(opened.device);
}

// A request that waits for its disk (a sleeping disk spinning up) holds up no request to another disk.
TEST_F(SgBackendTest, ASlowDiskDoesNotHoldUpRequestsToAnother) {
  const HANDLE slow = OpenOk("\\\\.\\PhysicalDrive0");
  const HANDLE fast = OpenOk("\\\\.\\PhysicalDrive1");
  std::mutex mutex;
  std::condition_variable changed;
  bool slowStarted = false;
  bool fastDone = false;
  bool fastCameFirst = false;
  // Holds up sda's request only. wait_for lets go of the mutex while it waits, so the other disk's
  // request can pass through this same hook and the test can set fastDone.
  beforeAnswer_ = [&](int fd) {
    std::unique_lock lock(mutex);
    char link[4096] = {};
    const ssize_t length = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link - 1);
    if (std::string(link, length > 0 ? length : 0).ends_with("/sda")) {
      slowStarted = true;
      changed.notify_all();
      // False if ten seconds pass without fastDone, so a backend that serialises its disks fails
      // the test instead of hanging it.
      fastCameFirst = changed.wait_for(lock, std::chrono::seconds(10), [&] { return fastDone; });
    }
  };
  std::thread slowRequest([&] {
    std::vector<std::uint8_t> out;
    DWORD returned = 0;
    Send(slow, SMART_SEND_DRIVE_COMMAND, Smart(SMART_ENABLE_OPERATIONS), 16, out, returned);
  });
  {
    std::unique_lock lock(mutex);
    // The fast request may start only once the slow one is held in the hook; sent earlier, it
    // could finish first and prove nothing.
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return slowStarted; }));
  }
  std::vector<std::uint8_t> out;
  DWORD returned = 0;
  EXPECT_EQ(Send(fast, SMART_SEND_DRIVE_COMMAND, Smart(SMART_ENABLE_OPERATIONS), 16, out, returned), ERROR_SUCCESS);
  {
    std::lock_guard lock(mutex);
    fastDone = true;
    changed.notify_all();
  }
  // Joined before fastCameFirst is read, because the slow thread writes it.
  slowRequest.join();
  EXPECT_TRUE(fastCameFirst);
  CloseHandle(slow);
  CloseHandle(fast);
}

// The real ioctl on something that is not a SCSI device: the kernel says ENOTTY.
TEST_F(SgBackendTest, RealIoctlOnAPlainFileIsAnInvalidFunction) {
  SgDriveSettings settings;
  settings.sysfsRoot = sysfs_.Path();
  settings.devRoot = dev_.Path();
  // Turns the ioctl's -1 and errno into the form sgIo returns, 0 or the errno value.
  settings.sgIo = [](int fd, sg_io_hdr_t& io) { return ::ioctl(fd, SG_IO, &io) == 0 ? 0 : errno; };
  InstallDeviceBackend(MakeSgDriveBackend(settings));
  const HANDLE drive = OpenOk("\\\\.\\PhysicalDrive0");
  std::vector<std::uint8_t> out;
  EXPECT_EQ(Send(drive, SMART_SEND_DRIVE_COMMAND, Smart(SMART_RETURN_STATUS), 24, out), ERROR_INVALID_FUNCTION);
  CloseHandle(drive);
}

}  // namespace
}  // namespace ovix::platform
