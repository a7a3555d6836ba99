// The kernel calls hosts rely on: device paths and handles, the request log and its counters,
// the version word, and the thread's last error.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "DeviceBackend.h"
#include "OvixPlatform.h"
#include "SmartCalls.h"
#include "TestDrives.h"

namespace {

using namespace ovix::testing;
namespace platform = ovix::platform;

class KernelCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    drives_.Add("0.json", R"({"model": "FIRST"})");
    drives_.Add("1.json", R"({"model": "SECOND"})");
    drives_.Use();
  }
  void TearDown() override { platform::SetOsFamily(platform::OsFamily::NT); }

  SimulatedDriveSet drives_;
};

TEST_F(KernelCalls, OrdinaryPathsDoNotOpenAndAreNotCountedAsDeviceOpens) {
  for (const char* path : {"C:\\boot.ini", "report.txt", "\\\\?\\PhysicalDrive0", "", "\\\\.PhysicalDrive0"}) {
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(OpenDevice(path), INVALID_HANDLE_VALUE) << path;
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND) << path;
  }
  EXPECT_EQ(platform::OpenAttempts(), 0);
  EXPECT_EQ(CreateFileA(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(KernelCalls, HandlesAreDistinctSmallValuesAndCountedWhileOpen) {
  std::set<HANDLE> handles;
  for (int i = 0; i < 6; ++i) {
    const HANDLE handle = OpenDevice(i % 2 ? "\\\\.\\PhysicalDrive1" : "\\\\.\\PhysicalDrive0");
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    EXPECT_NE(handle, nullptr);
    handles.insert(handle);
  }
  EXPECT_EQ(handles.size(), 6u);
  EXPECT_EQ(platform::OpenDeviceCount(), 6);
  for (HANDLE handle : handles) EXPECT_EQ(CloseHandle(handle), TRUE);
  EXPECT_EQ(platform::OpenDeviceCount(), 0);
}

TEST_F(KernelCalls, ClosedOrUnknownHandlesAreRejected) {
  const HANDLE handle = OpenDevice("\\\\.\\PhysicalDrive0");
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  ASSERT_EQ(CloseHandle(handle), TRUE);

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
  EXPECT_NE(again.Get(), handle);
}

TEST_F(KernelCalls, OpenAttemptsCountEveryDevicePathUntilTheLogIsCleared) {
  EXPECT_TRUE(OpenedDevice("\\\\.\\PhysicalDrive0").IsOpen());
  EXPECT_FALSE(OpenedDevice("\\\\.\\PhysicalDrive2").IsOpen());
  EXPECT_FALSE(OpenedDevice("\\\\.\\SMARTVSD").IsOpen());  // NT family
  EXPECT_EQ(platform::OpenAttempts(), 3);
  platform::ClearRequestLog();
  EXPECT_EQ(platform::OpenAttempts(), 0);
}

TEST_F(KernelCalls, RequestLogRecordsPathRegistersLengthsAndOutcome) {
  {
    const OpenedDevice device("\\\\.\\PhysicalDrive1");
    ASSERT_TRUE(device.IsOpen());
    AtaRegisters registers = ReadLogRegisters(1);
    registers.driveHead = 0xB0;
    EXPECT_TRUE(SendData(device.Get(), registers, 1).ok);
    registers.cylLow = 0;  // without the SMART signature the drive aborts
    EXPECT_FALSE(SendData(device.Get(), registers, 1).ok);
    EXPECT_FALSE(SendRequest(device.Get(), SMART_RCV_DRIVE_DATA, IdentifyRegisters(), kSectorResultLength, 0, 31).ok);
  }
  SendData(INVALID_HANDLE_VALUE, IdentifyRegisters());

  const std::vector<platform::DeviceRequest> log = platform::RequestLog();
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
  constexpr int kSent = 4096 + 5;
  for (int i = 0; i < kSent; ++i) {
    AtaRegisters registers = IdentifyRegisters();
    registers.sectorCount = static_cast<BYTE>(i);
    SendData(device.Get(), registers);
  }
  const auto log = platform::RequestLog();
  ASSERT_EQ(log.size(), 4096u);
  EXPECT_EQ(log.front().SectorCount, static_cast<BYTE>(5));
  EXPECT_EQ(log.back().SectorCount, static_cast<BYTE>(kSent - 1));
  platform::ClearRequestLog();
  EXPECT_TRUE(platform::RequestLog().empty());
}

TEST_F(KernelCalls, VersionBit31TellsTheFamily) {
  platform::SetOsFamily(platform::OsFamily::Win9x);
  EXPECT_EQ(platform::GetOsFamily(), platform::OsFamily::Win9x);
  EXPECT_NE(GetVersion() & 0x80000000u, 0u);
  platform::SetOsFamily(platform::OsFamily::NT);
  EXPECT_EQ(GetVersion() & 0x80000000u, 0u);
}

TEST_F(KernelCalls, LastErrorBelongsToTheCallingThread) {
  SetLastError(ERROR_IO_DEVICE);
  DWORD seenByOtherThread = 12345;
  std::thread other([&] {
    seenByOtherThread = GetLastError();
    SetLastError(ERROR_NOT_READY);
  });
  other.join();
  EXPECT_EQ(seenByOtherThread, ERROR_SUCCESS);
  EXPECT_EQ(GetLastError(), ERROR_IO_DEVICE);
}

TEST_F(KernelCalls, OpenHandleKeepsTheDriveSetItWasOpenedOn) {
  const OpenedDevice device("\\\\.\\PhysicalDrive1");
  ASSERT_TRUE(device.IsOpen());
  SimulatedDriveSet other;
  other.Add("0.json", R"({"model": "OTHER"})");
  other.Use();

  const SmartCall call = SendData(device.Get(), IdentifyRegisters());
  ASSERT_TRUE(call.ok);
  const auto identify = ovix::platform::FromSector<ovix::platform::AtaIdentifySector>(call.Sector());
  EXPECT_EQ(std::string(identify.Model, 6), "ESOCDN");           // "SECOND" in ATA byte order
  EXPECT_FALSE(OpenedDevice("\\\\.\\PhysicalDrive1").IsOpen());  // the new set has one drive
}

TEST_F(KernelCalls, DeviceControlWithoutBuffersFailsCleanly) {
  const OpenedDevice device("\\\\.\\PhysicalDrive0");
  ASSERT_TRUE(device.IsOpen());
  DWORD returned = 99;
  EXPECT_EQ(DeviceIoControl(device.Get(), SMART_RCV_DRIVE_DATA, nullptr, 32, nullptr, 528, &returned, nullptr), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(returned, 0u);
  EXPECT_EQ(DeviceIoControl(device.Get(), SMART_RCV_DRIVE_DATA, nullptr, 0, nullptr, 0, nullptr, nullptr), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// A backend that records what the OS-call layer hands it.
class RecordingBackend : public platform::DeviceBackend {
 public:
  platform::DeviceOpenResult Open(const std::string& path) override {
    opened.push_back(path);
    return {ERROR_SUCCESS, 40 + opened.size()};
  }
  DWORD Control(std::uint64_t device, DWORD controlCode, const BYTE*, DWORD inLength, BYTE*, DWORD outLength,
                DWORD& bytesReturned) override {
    controlled.push_back(device);
    bytesReturned = inLength + outLength;
    return controlCode == 1 ? ERROR_SUCCESS : ERROR_GEN_FAILURE;
  }
  void Close(std::uint64_t device) override { closed.push_back(device); }

  std::vector<std::string> opened;
  std::vector<std::uint64_t> controlled;
  std::vector<std::uint64_t> closed;
};

TEST(DeviceRouting, CallsReachTheBackendTheHandleWasOpenedOnWithItsDeviceId) {
  auto recording = std::make_shared<RecordingBackend>();
  platform::InstallDeviceBackend(recording);
  const HANDLE first = OpenDevice("\\\\.\\Anything");
  const HANDLE second = OpenDevice("\\\\.\\PhysicalDrive7");
  SimulatedDriveSet().Use();  // another backend takes over; open handles keep the recording one
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  ASSERT_NE(second, INVALID_HANDLE_VALUE);

  BYTE in[40] = {};
  BYTE out[8] = {};
  DWORD returned = 0;
  EXPECT_EQ(DeviceIoControl(second, 1, in, 40, out, 8, &returned, nullptr), TRUE);
  EXPECT_EQ(returned, 48u);
  EXPECT_EQ(DeviceIoControl(first, 2, in, 40, out, 8, &returned, nullptr), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);
  EXPECT_EQ(CloseHandle(second), TRUE);
  EXPECT_EQ(CloseHandle(first), TRUE);

  EXPECT_EQ(recording->opened, (std::vector<std::string>{"\\\\.\\Anything", "\\\\.\\PhysicalDrive7"}));
  EXPECT_EQ(recording->controlled, (std::vector<std::uint64_t>{42, 41}));
  EXPECT_EQ(recording->closed, (std::vector<std::uint64_t>{42, 41}));
  EXPECT_EQ(recording.use_count(), 1);  // nothing holds the backend once its handles are closed
}

}  // namespace
