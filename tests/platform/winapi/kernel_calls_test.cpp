// The kernel calls hosts rely on: device paths and handles, the request log and its counters,
// the version word, and the thread's last error.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "AtaCommands.h"
#include "DeviceBackend.h"
#include "DeviceSelection.h"
#include "OvixPlatform.h"
#include "SmartCalls.h"
#include "TestDrives.h"

namespace {

using namespace ovix::testing;
namespace platform = ovix::platform;

// Gives each test two simulated drives: PhysicalDrive0 answers as FIRST and PhysicalDrive1 as
// SECOND. A third drive number therefore has nothing behind it.
class KernelCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    drives_.Add("0.json", R"({"model": "FIRST"})");
    drives_.Add("1.json", R"({"model": "SECOND"})");
    drives_.Use();
  }
  // The system family is shared by the whole process, so a test that switched it, or stopped
  // halfway, must not pass it on to the next.
  void TearDown() override { platform::SetOsFamily(platform::OsFamily::NT); }

  SimulatedDriveSet drives_;
};

TEST_F(KernelCalls, OrdinaryPathsDoNotOpenAndAreNotCountedAsDeviceOpens) {
  for (const char* path : {"C:\\boot.ini", "report.txt", "\\\\?\\PhysicalDrive0", "", "\\\\.PhysicalDrive0"}) {
    // Cleared on each round, so the error of the previous path cannot satisfy the check.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(OpenDevice(path), INVALID_HANDLE_VALUE) << path;
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND) << path;
  }
  // Exact counts like this one rely on the counter standing at zero when the test begins.
  EXPECT_EQ(platform::OpenAttempts(), 0);
  // A null name is a wrong argument and not an absent file, hence the different error.
  EXPECT_EQ(CreateFileA(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(KernelCalls, HandlesAreDistinctSmallValuesAndCountedWhileOpen) {
  std::set<HANDLE> handles;
  for (int i = 0; i < 6; ++i) {
    // Odd rounds open drive 1 and even rounds drive 0, three times each. Opening the same drive
    // again must still give a new handle.
    const HANDLE handle = OpenDevice(i % 2 ? "\\\\.\\PhysicalDrive1" : "\\\\.\\PhysicalDrive0");
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    // INVALID_HANDLE_VALUE is not null, so the check above does not rule out a null handle.
    EXPECT_NE(handle, nullptr);
    handles.insert(handle);
  }
  // A set drops duplicates, so six entries prove six different values.
  EXPECT_EQ(handles.size(), 6u);
  EXPECT_EQ(platform::OpenDeviceCount(), 6);
  for (HANDLE handle : handles) EXPECT_EQ(CloseHandle(handle), TRUE);
  EXPECT_EQ(platform::OpenDeviceCount(), 0);
}

TEST_F(KernelCalls, ClosedOrUnknownHandlesAreRejected) {
  const HANDLE handle = OpenDevice("\\\\.\\PhysicalDrive0");
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  ASSERT_EQ(CloseHandle(handle), TRUE);

  // A handle that was valid once, the value of a failed open and null are all refused the same
  // way, by CloseHandle as well as by a request.
  for (HANDLE stale : {handle, INVALID_HANDLE_VALUE, static_cast<HANDLE>(nullptr)}) {
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(CloseHandle(stale), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    const SmartCall call = SendData(stale, IdentifyRegisters());
    EXPECT_FALSE(call.ok);
    EXPECT_EQ(call.error, ERROR_INVALID_HANDLE);
  }
  // A new open never hands out the value of a closed handle again.
  const OpenedDevice again("\\\\.\\PhysicalDrive0");
  // If values were used again, a stale handle kept by a caller would reach a device opened later.
  EXPECT_NE(again.Get(), handle);
}

TEST_F(KernelCalls, OpenAttemptsCountEveryDevicePathUntilTheLogIsCleared) {
  // The unnamed object closes its handle at the end of the statement, so these opens do not
  // overlap.
  EXPECT_TRUE(OpenedDevice("\\\\.\\PhysicalDrive0").IsOpen());
  // Only drives 0 and 1 exist. The failed open is counted all the same, because the path has the
  // form of a device path.
  EXPECT_FALSE(OpenedDevice("\\\\.\\PhysicalDrive2").IsOpen());
  EXPECT_FALSE(OpenedDevice("\\\\.\\SMARTVSD").IsOpen());  // NT family
  // One open that worked and two that failed: attempts are counted, not successes.
  EXPECT_EQ(platform::OpenAttempts(), 3);
  platform::ClearRequestLog();
  EXPECT_EQ(platform::OpenAttempts(), 0);
}

TEST_F(KernelCalls, RequestLogRecordsPathRegistersLengthsAndOutcome) {
  {
    const OpenedDevice device("\\\\.\\PhysicalDrive1");
    ASSERT_TRUE(device.IsOpen());
    AtaRegisters registers = ReadLogRegisters(1);
    // Differs from the default 0xA0, so finding 0xB0 in the log proves that the value came from
    // the request.
    registers.driveHead = 0xB0;
    EXPECT_TRUE(SendData(device.Get(), registers, 1).ok);
    registers.cylLow = 0;  // without the SMART signature the drive aborts
    EXPECT_FALSE(SendData(device.Get(), registers, 1).ok);
    // One byte short of the 32-byte request, so the registers cannot be taken from it.
    EXPECT_FALSE(SendRequest(device.Get(), SMART_RCV_DRIVE_DATA, IdentifyRegisters(), kSectorResultLength, 0, 31).ok);
  }
  // Sent on no device at all, and logged nevertheless, with an empty path.
  SendData(INVALID_HANDLE_VALUE, IdentifyRegisters());

  const std::vector<platform::DeviceRequest> log = platform::RequestLog();
  // An ASSERT, since the checks below index up to entry 3. The log is in the order of sending.
  ASSERT_EQ(log.size(), 4u);
  const platform::DeviceRequest& read = log[0];
  EXPECT_EQ(read.Path, "\\\\.\\PhysicalDrive1");
  EXPECT_EQ(read.ControlCode, SMART_RCV_DRIVE_DATA);
  EXPECT_EQ(read.Features, SMART_READ_LOG);
  EXPECT_EQ(read.SectorCount, 1);
  EXPECT_EQ(read.SectorNumber, 1);
  EXPECT_EQ(read.CylLow, SMART_CYL_LOW);
  EXPECT_EQ(read.CylHigh, SMART_CYL_HI);
  EXPECT_EQ(read.DriveHead, 0xB0);
  EXPECT_EQ(read.Command, ATA_SMART_COMMAND);
  EXPECT_EQ(read.DriveNumber, 1);
  EXPECT_EQ(read.BufferSize, 512u);
  EXPECT_EQ(read.InLength, 32u);
  EXPECT_EQ(read.OutLength, kSectorResultLength);
  EXPECT_TRUE(read.Succeeded);
  EXPECT_EQ(read.Error, ERROR_SUCCESS);

  EXPECT_FALSE(log[1].Succeeded);
  // The drive took the command and aborted it, which the caller sees as an I/O error; a record
  // that cannot be read gives ERROR_INVALID_PARAMETER instead.
  EXPECT_EQ(log[1].Error, ERROR_IO_DEVICE);
  EXPECT_EQ(log[1].CylLow, 0);

  // A record too short to hold the registers is logged without them.
  EXPECT_EQ(log[2].InLength, 31u);
  EXPECT_EQ(log[2].Command, 0);
  EXPECT_EQ(log[2].Error, ERROR_INVALID_PARAMETER);

  EXPECT_EQ(log[3].Path, "");
  EXPECT_EQ(log[3].Error, ERROR_INVALID_HANDLE);
}

TEST_F(KernelCalls, RequestLogKeepsOnlyTheMostRecentRequests) {
  const OpenedDevice device("\\\\.\\PhysicalDrive0");
  ASSERT_TRUE(device.IsOpen());
  // Five more than the log holds, so exactly the first five requests must drop out.
  constexpr int kSent = 4096 + 5;
  for (int i = 0; i < kSent; ++i) {
    AtaRegisters registers = IdentifyRegisters();
    // Numbers the requests through a register that the log records. The cast keeps the lowest 8
    // bits, so the number starts again at 0 after 255.
    registers.sectorCount = static_cast<BYTE>(i);
    SendData(device.Get(), registers);
  }
  const auto log = platform::RequestLog();
  ASSERT_EQ(log.size(), 4096u);
  // Requests 0 to 4 are gone and request 5 is the oldest left.
  EXPECT_EQ(log.front().SectorCount, static_cast<BYTE>(5));
  // The last request is number 4100; 4100 minus 16 times 256 leaves 4 in the register.
  EXPECT_EQ(log.back().SectorCount, static_cast<BYTE>(kSent - 1));
  platform::ClearRequestLog();
  EXPECT_TRUE(platform::RequestLog().empty());
}

TEST_F(KernelCalls, VersionBit31TellsTheFamily) {
  platform::SetOsFamily(platform::OsFamily::Win9x);
  EXPECT_EQ(platform::GetOsFamily(), platform::OsFamily::Win9x);
  // Bit 31 of the version word is set on the Windows 9x family and clear on NT.
  EXPECT_NE(GetVersion() & 0x80000000u, 0u);
  platform::SetOsFamily(platform::OsFamily::NT);
  EXPECT_EQ(GetVersion() & 0x80000000u, 0u);
}

TEST_F(KernelCalls, LastErrorBelongsToTheCallingThread) {
  SetLastError(ERROR_IO_DEVICE);
  // A value that no call here sets, so the thread's own reading must replace it.
  DWORD seenByOtherThread = 12345;
  std::thread other([&] {
    seenByOtherThread = GetLastError();
    SetLastError(ERROR_NOT_READY);
  });
  // Joining first makes the thread's write to seenByOtherThread visible and the reading below free
  // of a race.
  other.join();
  // A new thread starts without an error and does not inherit the one set by this thread.
  EXPECT_EQ(seenByOtherThread, ERROR_SUCCESS);
  EXPECT_EQ(GetLastError(), ERROR_IO_DEVICE);
}

TEST_F(KernelCalls, OpenHandleKeepsTheDriveSetItWasOpenedOn) {
  const OpenedDevice device("\\\\.\\PhysicalDrive1");
  ASSERT_TRUE(device.IsOpen());
  // Takes over while the handle is still open. New opens go to this set, but the handle goes on
  // talking to the drive it was opened on.
  SimulatedDriveSet other;
  other.Add("0.json", R"({"model": "OTHER"})");
  other.Use();

  const SmartCall call = SendData(device.Get(), IdentifyRegisters());
  ASSERT_TRUE(call.ok);
  const auto identify = ovix::platform::FromSector<ovix::platform::AtaIdentifySector>(call.Sector());
  // ATA strings keep the two characters of each 16-bit word swapped: SE, CO, ND are stored as ES,
  // OC, DN. Only six characters are taken because the field is longer than the name.
  EXPECT_EQ(std::string(identify.Model, 6), "ESOCDN");           // "SECOND" in ATA byte order
  EXPECT_FALSE(OpenedDevice("\\\\.\\PhysicalDrive1").IsOpen());  // the new set has one drive
}

TEST_F(KernelCalls, DeviceControlWithoutBuffersFailsCleanly) {
  const OpenedDevice device("\\\\.\\PhysicalDrive0");
  ASSERT_TRUE(device.IsOpen());
  // Starts at a value other than zero, so the check below shows that the failed call resets the
  // count.
  DWORD returned = 99;
  // The lengths claim 32 and 528 bytes while both pointers are null; the pointers have to be
  // checked and not just the lengths.
  EXPECT_EQ(DeviceIoControl(device.Get(), SMART_RCV_DRIVE_DATA, nullptr, 32, nullptr, 528, &returned, nullptr), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(returned, 0u);
  // The pointer for the returned count is null too, so the call must not write through it.
  EXPECT_EQ(DeviceIoControl(device.Get(), SMART_RCV_DRIVE_DATA, nullptr, 0, nullptr, 0, nullptr, nullptr), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// A backend that records what the OS-call layer hands it.
class RecordingBackend : public platform::DeviceBackend {
 public:
  // The token is built after the drive is recorded, so the first open gives 41 and the second 42.
  // It matches neither the drive number nor its position, so a mix-up of these values shows.
  platform::DeviceOpenResult Open(std::size_t drive) override {
    opened.push_back(drive);
    return {platform::DeviceError::None, 40 + opened.size()};
  }
  std::vector<platform::AtaDriveEntry> ListAtaDrives() override { return {}; }
  platform::DeviceOpenResult OpenAta(const std::string&) override { return {platform::DeviceError::NotFound, 0}; }
  // Records the command, then picks the answer by its class, so one request each can test a status
  // with registers, a command aborted by the drive, a refusal by the system and a full sector of
  // data.
  platform::AtaReply Execute(std::uint64_t device, const platform::AtaCommand& command) override {
    executed.push_back({device, command});
    platform::AtaReply reply;
    if (platform::ClassifyAtaCommand(command.registers) == platform::AtaRequest::SmartStatus) {
      // Registers only and no data; the exceeded cylinder pair and the last value, 0x50, are
      // looked for in the caller's result record.
      reply.registers = {0, 0, 0, SMART_CYL_LOW_EXCEEDED, SMART_CYL_HI_EXCEEDED, 0xA0, 0x50};
    } else if (platform::ClassifyAtaCommand(command.registers) == platform::AtaRequest::SmartReadData) {
      reply.error = platform::DeviceError::DriveAborted;
      // The drive's own error value, which must reach the caller as bIDEError.
      reply.registers.error = 0x10;
    } else if (platform::ClassifyAtaCommand(command.registers) == platform::AtaRequest::SmartEnable) {
      reply.error = platform::DeviceError::AccessDenied;
    } else {
      // The whole sector is filled with one value, so its last byte tells whether all of it was
      // passed on.
      reply.data.assign(platform::kAtaSectorSize, 0x5A);
    }
    return reply;
  }
  void Close(std::uint64_t device) override { closed.push_back(device); }

  // One recorded call: the token it was addressed to and the command as it arrived.
  struct Executed {
    std::uint64_t device;
    platform::AtaCommand command;
  };
  std::vector<std::size_t> opened;
  std::vector<Executed> executed;
  std::vector<std::uint64_t> closed;
};

// The backend gets typed commands on the device it opened, and never a path or a record; its
// replies come back as the result records the caller reads.
TEST(DeviceRouting, CallsReachTheBackendTheHandleWasOpenedOnAsTypedCommands) {
  // Shared ownership lets the test go on inspecting the backend after it has been installed and
  // replaced, and lets it count the owners at the end.
  auto recording = std::make_shared<RecordingBackend>();
  platform::InstallDeviceBackend(recording);
  const HANDLE first = OpenDevice("\\\\.\\PhysicalDrive3");
  const HANDLE second = OpenDevice("\\\\.\\PhysicalDrive7");
  // The path has the device prefix but names no numbered drive. It must fail before the backend is
  // asked, which the list of opened drives confirms below.
  EXPECT_EQ(OpenDevice("\\\\.\\Anything"), INVALID_HANDLE_VALUE);
  SimulatedDriveSet().Use();  // another backend takes over; open handles keep the recording one
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  ASSERT_NE(second, INVALID_HANDLE_VALUE);

  // Sent on the second handle first, so the token recorded for it shows that handles are matched
  // to devices and not to the order of opening.
  const SmartCall status = SendRequest(second, SMART_SEND_DRIVE_COMMAND, SmartRegisters(SMART_RETURN_STATUS), 24);
  EXPECT_TRUE(status.ok);
  // 16 bytes of header and 8 of registers.
  EXPECT_EQ(status.returned, 24u);
  EXPECT_EQ(status.Registers().bCylLowReg, SMART_CYL_LOW_EXCEEDED);
  EXPECT_EQ(status.Registers().bCylHighReg, SMART_CYL_HI_EXCEEDED);
  EXPECT_EQ(status.Registers().bCommandReg, 0x50);

  const SmartCall identify = SendRequest(first, SMART_RCV_DRIVE_DATA, IdentifyRegisters(), 528);
  EXPECT_TRUE(identify.ok);
  EXPECT_EQ(identify.returned, 528u);
  // The last byte of the sector; a copy cut short would leave the zero the buffer was filled with.
  EXPECT_EQ(identify.Sector()[511], 0x5A);

  const SmartCall refused = SendRequest(first, SMART_RCV_DRIVE_DATA, SmartRegisters(SMART_READ_DATA), 528);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.error, ERROR_IO_DEVICE);
  // An abort by the drive fails the call but still returns the 16 header bytes, because the driver
  // status in them carries the reason.
  EXPECT_EQ(refused.returned, 16u);
  EXPECT_EQ(refused.Header().DriverStatus.bDriverError, SMART_IDE_ERROR);
  EXPECT_EQ(refused.Header().DriverStatus.bIDEError, 0x10);

  const SmartCall denied = SendRequest(first, SMART_SEND_DRIVE_COMMAND, SmartRegisters(SMART_ENABLE_OPERATIONS), 16);
  EXPECT_FALSE(denied.ok);
  EXPECT_EQ(denied.error, ERROR_ACCESS_DENIED);
  // A refusal by the system never got an answer from the drive, so not even a header comes back.
  EXPECT_EQ(denied.returned, 0u);

  // Closed in the opposite order of opening, so the recorded order 42, 41 shows that each handle
  // closes its own device.
  EXPECT_EQ(CloseHandle(second), TRUE);
  EXPECT_EQ(CloseHandle(first), TRUE);

  // The numbers 3 and 7 come from the paths; the backend never sees the path itself, and the
  // failed open left no entry.
  EXPECT_EQ(recording->opened, (std::vector<std::size_t>{3, 7}));
  // Every request above reached the backend, the two that failed included.
  ASSERT_EQ(recording->executed.size(), 4u);
  EXPECT_EQ(recording->executed[0].device, 42u);
  EXPECT_EQ(recording->executed[0].command, platform::SmartStatusCommand());
  EXPECT_EQ(recording->executed[0].command.registers,
            (platform::AtaTaskFile{SMART_RETURN_STATUS, 0, 0, SMART_CYL_LOW, SMART_CYL_HI, 0xA0, ATA_SMART_COMMAND}));
  EXPECT_EQ(recording->executed[1].device, 41u);
  EXPECT_EQ(platform::ClassifyAtaCommand(recording->executed[1].command.registers), platform::AtaRequest::Identify);
  EXPECT_EQ(recording->executed[1].command.protocol, platform::AtaProtocol::PioDataIn);
  // One close for each device, and none caused by the other backend taking over.
  EXPECT_EQ(recording->closed, (std::vector<std::uint64_t>{42, 41}));
  // Only the local pointer is left. This holds because another backend was installed and both
  // handles were closed; a handle still open would be one more owner.
  EXPECT_EQ(recording.use_count(), 1);  // nothing holds the backend once its handles are closed
}

}  // namespace
