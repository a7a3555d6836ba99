// The system drives on Windows: the request records the component builds reach kernel32's
// DeviceIoControl byte for byte, the driver's answers come back to the component, and under Wine
// the whole path runs as far as Wine goes (the disk opens, the SMART request is refused, discovery
// lists no drive, nothing stays open).
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "../channel_requests.h"
#include "../smart_test_support.h"
#include "DeviceSelection.h"
#include "OvixSmartU.h"
#include "TestDrives.h"
#include "counted_kernel.h"
#include "WineDetection.h"
#include "windows/KernelDeviceCalls.h"
#include "windows/SmartIoctlRecords.h"
#include "windows/StorageQueryRecords.h"
#include "windows/WindowsDriveBackend.h"

namespace ovix::testing {
namespace {

using platform::windows::DeviceAccess;
using platform::windows::KernelDeviceCalls;

// Compares the record sizes, buffer offsets and control codes the component uses with those
// SystemLayout reports. The rest of this file copies these records as raw bytes, so a size or
// offset that differed would shift every field behind it.
TEST(WindowsSmartRecords, MatchTheSystemsOwnDeclarations) {
  const platform::windows::SystemSmartLayout system = platform::windows::SystemLayout();
  EXPECT_EQ(system.SendCmdInParamsSize, sizeof(SENDCMDINPARAMS));
  // The struct ends in a one-byte placeholder for data, so the request proper stops at the
  // buffer's offset and is shorter than sizeof.
  EXPECT_EQ(system.SendCmdInParamsBufferOffset, SENDCMDINPARAMS_REQUEST_LENGTH);
  EXPECT_EQ(system.SendCmdOutParamsSize, sizeof(SENDCMDOUTPARAMS));
  EXPECT_EQ(system.SendCmdOutParamsBufferOffset, SENDCMDOUTPARAMS_HEADER_LENGTH);
  EXPECT_EQ(system.IdeRegsSize, sizeof(IDEREGS));
  EXPECT_EQ(system.DriverStatusSize, sizeof(DRIVERSTATUS));
  EXPECT_EQ(system.GetVersionCode, SMART_GET_VERSION);
  EXPECT_EQ(system.SendDriveCommandCode, SMART_SEND_DRIVE_COMMAND);
  EXPECT_EQ(system.ReceiveDriveDataCode, SMART_RCV_DRIVE_DATA);
}

// What reached the kernel's DeviceIoControl.
struct KernelCall {
  // Looked up from the handle, since a control call carries no path of its own.
  std::string Path;
  std::uint32_t ControlCode = 0;
  std::vector<BYTE> In;
  // The room the caller offered for the answer, not the number of bytes returned.
  std::uint32_t OutLength = 0;
};

// A kernel with four disks whose driver answers every SMART control: a sector whose bytes name the
// drive, or the registers of a healthy drive. Every SMART control is recorded; `failure` makes the
// controls fail with that error, `refusal` makes the driver report the drive's error register. The
// driver answers no storage query (as older systems' drivers do), so every disk is an ATA one.
struct RecordingKernel {
  bool legacy = false;
  // Counted apart from `calls`, so a test can expect exactly one recorded control per SMART
  // request.
  int storageQueries = 0;
  std::uint32_t openError = 0;
  std::uint32_t failure = 0;
  BYTE refusal = 0;
  // Handles not yet closed, each with the path it was opened by; a test that ends with this empty
  // has closed them all.
  std::map<std::uintptr_t, std::string> open;
  std::vector<KernelCall> calls;
  // Raised before use, so the first handle is 0x101. No number is given out twice, which keeps a
  // closed handle from passing for a newer one.
  std::uintptr_t lastHandle = 0x100;

  // The returned functions hold a pointer to this object. It must stay in place while a backend
  // uses them, and fields a test changes later take effect on the next call.
  KernelDeviceCalls Calls() {
    KernelDeviceCalls kernel;
    kernel.LegacyFamily = [this] { return legacy; };
    kernel.Open = [this](const std::string& path, DeviceAccess, std::uintptr_t& device) -> std::uint32_t {
      if (openError != 0) return openError;
      device = ++lastHandle;
      open[device] = path;
      return 0;
    };
    kernel.Control = [this](std::uintptr_t device, std::uint32_t code, const void* in, std::uint32_t inLength,
                            void* out, std::uint32_t outLength, std::uint32_t& returned) -> std::uint32_t {
      // Must come first: a storage query's input is not a SENDCMDINPARAMS and would be misread
      // below.
      if (code == platform::windows::kIoctlStorageQueryProperty) {
        ++storageQueries;
        return ERROR_INVALID_FUNCTION;
      }
      const auto* bytes = static_cast<const BYTE*>(in);
      // Recorded before any failure is decided, so refused requests show up too. A handle that is
      // not open makes `at` throw.
      calls.push_back({open.at(device), code, std::vector<BYTE>(bytes, bytes + inLength), outLength});
      SENDCMDINPARAMS request{};
      std::memcpy(&request, in, SENDCMDINPARAMS_REQUEST_LENGTH);
      SENDCMDOUTPARAMS header{};
      auto* answer = static_cast<BYTE*>(out);
      // A refusal is a control that succeeds: it returns 0 and the error sits in the driver
      // status, with no data behind the header. It wins over `failure` when both are set.
      if (refusal != 0) {
        header.DriverStatus.bDriverError = SMART_IDE_ERROR;
        header.DriverStatus.bIDEError = refusal;
        std::memcpy(answer, &header, SENDCMDOUTPARAMS_HEADER_LENGTH);
        returned = SENDCMDOUTPARAMS_HEADER_LENGTH;
        return 0;
      }
      if (failure != 0) return failure;
      BYTE* data = answer + SENDCMDOUTPARAMS_HEADER_LENGTH;
      if (code == SMART_RCV_DRIVE_DATA) {
        header.cBufferSize = 512;
        // The bytes wrap at 256: for drive 2, byte 0 is 2, byte 253 is 255 and byte 254 is 0
        // again.
        for (int i = 0; i < 512; ++i) data[i] = static_cast<BYTE>(i + request.bDriveNumber);
      } else if (request.irDriveRegs.bFeaturesReg == SMART_RETURN_STATUS) {
        header.cBufferSize = sizeof(IDEREGS);
        // Echoing the request's registers means a healthy drive, because a drive past its
        // thresholds would change the two cylinder values. Other commands get the header alone.
        IDEREGS registers = request.irDriveRegs;
        std::memcpy(data, &registers, sizeof registers);
      }
      std::memcpy(answer, &header, SENDCMDOUTPARAMS_HEADER_LENGTH);
      returned = SENDCMDOUTPARAMS_HEADER_LENGTH + header.cBufferSize;
      return 0;
    };
    kernel.Close = [this](std::uintptr_t device) { open.erase(device); };
    return kernel;
  }
};

// The request record the table row describes, as the component builds it for `drive`.
std::vector<BYTE> ExpectedRecord(const RequestCase& c, int drive) {
  SENDCMDINPARAMS record;
  // Every byte is compared later, so the reserved ones must be zero as well.
  std::memset(&record, 0, sizeof record);
  record.cBufferSize = c.BufferSize;
  // The drive/head register tells only even from odd: drives 0 and 2 give 0xA0, drives 1 and 3
  // give 0xB0. The full number travels in bDriveNumber.
  record.irDriveRegs = {c.Features, c.SectorCount, c.SectorNumber, c.CylLow, c.CylHigh,
                        static_cast<BYTE>(drive % 2 == 0 ? 0xA0 : 0xB0), c.Command, 0};
  record.bDriveNumber = static_cast<BYTE>(drive);
  const auto* bytes = reinterpret_cast<const BYTE*>(&record);
  return {bytes, bytes + SENDCMDINPARAMS_REQUEST_LENGTH};
}

class WindowsBackend : public ::testing::Test {
 protected:
  // Runs after the members are constructed, so this backend replaces the drive set they put in
  // place.
  void SetUp() override { platform::InstallDeviceBackend(platform::windows::MakeWindowsDriveBackend(kernel_.Calls())); }

  PlatformDefaults defaults_;
  SimulatedDriveSet restoredAfterwards_;  // the test program's empty drive set comes back at the end
  RecordingKernel kernel_;
};

TEST_F(WindowsBackend, EveryRequestRecordReachesTheKernelByteForByte) {
  OvixSmart smart(nullptr);
  for (const RequestCase& c : kChannelRequests) {
    for (int drive = 0; drive < 4; ++drive) {
      SCOPED_TRACE(std::string(c.Name) + " on drive " + std::to_string(drive));
      // Drops the previous round's record, so the size check below proves that this request made
      // exactly one control call.
      kernel_.calls.clear();
      HANDLE device = OpenDrive(drive);
      ASSERT_NE(device, INVALID_HANDLE_VALUE);
      EXPECT_TRUE(c.Call(smart, device, drive));
      CloseHandle(device);
      ASSERT_EQ(kernel_.calls.size(), 1u);
      const KernelCall& call = kernel_.calls[0];
      EXPECT_EQ(call.Path, "\\\\.\\PhysicalDrive" + std::to_string(drive));
      EXPECT_EQ(call.ControlCode, c.ControlCode);
      EXPECT_EQ(call.In, ExpectedRecord(c, drive));
      EXPECT_EQ(call.OutLength, c.OutLength);
    }
  }
  EXPECT_TRUE(kernel_.open.empty());
  EXPECT_EQ(platform::OpenDeviceCount(), 0);
}

TEST_F(WindowsBackend, TheDriversAnswerReachesTheComponent) {
  OvixSmart smart(nullptr);
  // Drive 2 makes the expected pattern start at 2, so neither a zeroed report nor drive 0's answer
  // would pass.
  HANDLE device = OpenDrive(2);
  ASSERT_NE(device, INVALID_HANDLE_VALUE);
  OvixSmartReport report;
  ASSERT_TRUE(smart.GetSmartValues(device, 2, &report));
  const auto* bytes = reinterpret_cast<const BYTE*>(&report);
  for (int i = 0; i < 512; ++i) ASSERT_EQ(bytes[i], static_cast<BYTE>(i + 2)) << i;
  EXPECT_NE(smart.GetSmartStatus(device, 2), 0);
  CloseHandle(device);
}

// Errors of the system reach the host as the same codes; a drive's refusal as the driver says.
TEST_F(WindowsBackend, SystemErrorsAndRefusalsComeBackAsTheirCodes) {
  struct Case {
    const char* What;
    std::uint32_t OpenError;
    std::uint32_t Failure;
    BYTE Refusal;
    bool Opens;
    DWORD LastError;
  };
  const Case kCases[] = {
      {"no such disk", ERROR_FILE_NOT_FOUND, 0, 0, false, ERROR_FILE_NOT_FOUND},
      {"not an Administrator", ERROR_ACCESS_DENIED, 0, 0, false, ERROR_ACCESS_DENIED},
      {"driver without SMART", 0, ERROR_NOT_SUPPORTED, 0, true, ERROR_NOT_SUPPORTED},
      {"access refused by the driver", 0, ERROR_ACCESS_DENIED, 0, true, ERROR_ACCESS_DENIED},
      {"disk not ready", 0, ERROR_NOT_READY, 0, true, ERROR_NOT_READY},
      {"an error the layer has no name for", 0, 1392 /* file corrupt */, 0, true, ERROR_GEN_FAILURE},
      {"drive aborts", 0, 0, 0x04, true, ERROR_IO_DEVICE},
  };
  OvixSmart smart(nullptr);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.What);
    // All three settings are assigned in each round, so nothing carries over from the case before,
    // even after the `continue`.
    kernel_.openError = c.OpenError;
    kernel_.failure = c.Failure;
    kernel_.refusal = c.Refusal;
    HANDLE device = OpenDrive(0);
    if (!c.Opens) {
      EXPECT_EQ(device, INVALID_HANDLE_VALUE);
      EXPECT_EQ(GetLastError(), c.LastError);
      continue;
    }
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    OvixSmartReport report;
    EXPECT_FALSE(smart.GetSmartValues(device, 0, &report));
    CloseHandle(device);
    // The error is taken from the request log, so it does not depend on what CloseHandle does to
    // the last error.
    const auto log = platform::RequestLog();
    ASSERT_FALSE(log.empty());
    EXPECT_FALSE(log.back().Succeeded);
    EXPECT_EQ(log.back().Error, c.LastError);
  }
  EXPECT_TRUE(kernel_.open.empty());
}

TEST_F(WindowsBackend, The9xFamilyReachesEachDriveThroughSmartvsdByItsNumber) {
  // The component's platform layer and the fake kernel each hold their own idea of the system
  // family, so both are switched.
  platform::SetOsFamily(platform::OsFamily::Win9x);
  kernel_.legacy = true;
  OvixSmart smart(nullptr);
  kernel_.calls.clear();
  HANDLE device = OpenDrive(3);
  ASSERT_NE(device, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(kChannelRequests[2].Call(smart, device, 3));
  CloseHandle(device);
  ASSERT_EQ(kernel_.calls.size(), 1u);
  EXPECT_EQ(kernel_.calls[0].Path, "\\\\.\\SMARTVSD");
  // The path is the same for every drive here, so only the record can say which disk is meant:
  // bDriveNumber 3 and drive/head 0xB0.
  EXPECT_EQ(kernel_.calls[0].In, ExpectedRecord(kChannelRequests[2], 3));
  EXPECT_EQ(kernel_.storageQueries, 0);  // SMARTVSD is no disk to ask what it is
  EXPECT_TRUE(kernel_.open.empty());
}

TEST(WineSystemDrives, TheDiskOpensTheRequestIsRefusedAndDiscoveryListsNoDrive) {
  if (!RunningUnderWine()) GTEST_SKIP() << "what the machine's disks answer is known under Wine only";
  PlatformDefaults defaults;
  SimulatedDriveSet restoredAfterwards;
  CountedKernel kernel;
  platform::InstallDeviceBackend(platform::windows::MakeWindowsDriveBackend(kernel.Calls()));
  platform::ClearRequestLog();
  {
    // The inner block destroys the component before the counts of open devices and allocated
    // blocks are checked.
    OvixSmart smart(nullptr);
    EXPECT_EQ(smart.GetDriveCount(), 0);
  }
  const auto log = platform::RequestLog();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0].Path, "\\\\.\\PhysicalDrive0");
  EXPECT_EQ(log[0].ControlCode, SMART_RCV_DRIVE_DATA);
  EXPECT_EQ(log[0].Command, ATA_IDENTIFY_DEVICE);
  EXPECT_FALSE(log[0].Succeeded);
  EXPECT_EQ(log[0].Error, ERROR_NOT_SUPPORTED);
  EXPECT_GE(kernel.opened, 1);
  // Opens count only when they succeed but closes count always, so a handle left open or an extra
  // close would make the two differ.
  EXPECT_EQ(kernel.closed, kernel.opened);
  EXPECT_EQ(platform::OpenDeviceCount(), 0);
  EXPECT_EQ(platform::AllocatedBlockCount(), 0);
}

}  // namespace
}  // namespace ovix::testing
