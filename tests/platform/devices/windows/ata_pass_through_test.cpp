// ATA pass-through on Windows: our record against the system's declaration (at compile time), the
// record a faked driver receives for CHECK POWER MODE and every answer it can give read back (the
// three power modes, a refused or failed control, a reply that holds no answer), data either way
// and 48-bit commands, the SMART commands still on the SMART controls, and what Wine's disks answer.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#include <winioctl.h>
#include <ntddscsi.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "AtaCommands.h"
#include "WineDetection.h"
#include "windows/AtaPassThroughRecords.h"
#include "windows/KernelDeviceCalls.h"
#include "windows/WindowsDriveBackend.h"

namespace ovix::platform::windows {
namespace {

// Our record and values are the system's own.
static_assert(sizeof(AtaPassThroughRecord) == sizeof(ATA_PASS_THROUGH_EX));
static_assert(offsetof(AtaPassThroughRecord, AtaFlags) == offsetof(ATA_PASS_THROUGH_EX, AtaFlags));
static_assert(offsetof(AtaPassThroughRecord, PathId) == offsetof(ATA_PASS_THROUGH_EX, PathId));
static_assert(offsetof(AtaPassThroughRecord, TargetId) == offsetof(ATA_PASS_THROUGH_EX, TargetId));
static_assert(offsetof(AtaPassThroughRecord, Lun) == offsetof(ATA_PASS_THROUGH_EX, Lun));
static_assert(offsetof(AtaPassThroughRecord, DataTransferLength) == offsetof(ATA_PASS_THROUGH_EX, DataTransferLength));
static_assert(offsetof(AtaPassThroughRecord, TimeOutValue) == offsetof(ATA_PASS_THROUGH_EX, TimeOutValue));
static_assert(offsetof(AtaPassThroughRecord, DataBufferOffset) == offsetof(ATA_PASS_THROUGH_EX, DataBufferOffset));
static_assert(offsetof(AtaPassThroughRecord, PreviousTaskFile) == offsetof(ATA_PASS_THROUGH_EX, PreviousTaskFile));
static_assert(offsetof(AtaPassThroughRecord, CurrentTaskFile) == offsetof(ATA_PASS_THROUGH_EX, CurrentTaskFile));
static_assert(kIoctlAtaPassThrough == IOCTL_ATA_PASS_THROUGH);
static_assert(kAtaFlagDrdyRequired == ATA_FLAGS_DRDY_REQUIRED);
static_assert(kAtaFlagDataIn == ATA_FLAGS_DATA_IN);
static_assert(kAtaFlagDataOut == ATA_FLAGS_DATA_OUT);
static_assert(kAtaFlag48BitCommand == ATA_FLAGS_48BIT_COMMAND);
static_assert(kAtaFlagUseDma == ATA_FLAGS_USE_DMA);

// What reached DeviceIoControl.
struct Control {
  std::string path;
  std::uint32_t code = 0;
  std::vector<BYTE> in;
  std::uint32_t outLength = 0;
};

// How the faked driver answers a pass-through record: it may write the reply and set the count
// of bytes it returned; what it returns is the control's error.
using PassThroughDriver = std::function<DWORD(const ATA_PASS_THROUGH_EX& request, BYTE* out, DWORD& returned)>;

// A drive that takes the command and answers with `count` in the count register.
PassThroughDriver Answering(BYTE count, BYTE status = 0x50, BYTE error = 0) {
  return [=](const ATA_PASS_THROUGH_EX& request, BYTE* out, DWORD& returned) -> DWORD {
    ATA_PASS_THROUGH_EX reply = request;
    reply.CurrentTaskFile[0] = error;
    reply.CurrentTaskFile[1] = count;
    reply.CurrentTaskFile[6] = status;
    std::memcpy(out, &reply, sizeof reply);
    returned = sizeof reply;
    return ERROR_SUCCESS;
  };
}

// A machine with two disks whose driver answers no storage query (so both are ATA disks), takes
// the SMART controls with an empty answer, and hands pass-through records to `driver`.
struct FakeKernel {
  bool legacy = false;
  PassThroughDriver driver = Answering(0xFF);
  std::map<std::uintptr_t, std::string> open;
  std::vector<DeviceAccess> accesses;
  std::vector<Control> controls;
  std::uintptr_t lastHandle = 0x100;

  KernelDeviceCalls Calls() {
    KernelDeviceCalls kernel;
    kernel.LegacyFamily = [this] { return legacy; };
    kernel.Open = [this](const std::string& path, DeviceAccess access, std::uintptr_t& device) -> std::uint32_t {
      if (path != "\\\\.\\PhysicalDrive0" && path != "\\\\.\\PhysicalDrive1" && path != "\\\\.\\SMARTVSD") {
        return ERROR_FILE_NOT_FOUND;
      }
      device = ++lastHandle;
      open[device] = path;
      accesses.push_back(access);
      return 0;
    };
    kernel.Control = [this](std::uintptr_t device, std::uint32_t code, const void* in, std::uint32_t inLength,
                            void* out, std::uint32_t outLength, std::uint32_t& returned) -> std::uint32_t {
      if (code == IOCTL_STORAGE_QUERY_PROPERTY) return ERROR_INVALID_FUNCTION;
      const auto* bytes = static_cast<const BYTE*>(in);
      controls.push_back({open.at(device), code, std::vector<BYTE>(bytes, bytes + inLength), outLength});
      if (code != IOCTL_ATA_PASS_THROUGH) {
        std::memset(out, 0, outLength);
        returned = outLength;
        return ERROR_SUCCESS;
      }
      if (inLength < sizeof(ATA_PASS_THROUGH_EX) || outLength < sizeof(ATA_PASS_THROUGH_EX)) {
        return ERROR_INVALID_PARAMETER;
      }
      ATA_PASS_THROUGH_EX request;
      std::memcpy(&request, in, sizeof request);
      DWORD count = 0;
      const DWORD error = driver(request, static_cast<BYTE*>(out), count);
      returned = count;
      return error;
    };
    kernel.Close = [this](std::uintptr_t device) { open.erase(device); };
    return kernel;
  }
};

class WindowsPowerMode : public ::testing::Test {
 protected:
  // Sends `command` to ATA drive `drive` and closes it again.
  AtaReply Send(const AtaCommand& command, std::size_t drive = 0) {
    const std::unique_ptr<DeviceBackend> backend = MakeWindowsDriveBackend(kernel_.Calls());
    const DeviceOpenResult opened = backend->Open(drive);
    EXPECT_EQ(opened.error, DeviceError::None);
    kernel_.controls.clear();
    const AtaReply reply = backend->Execute(opened.device, command);
    backend->Close(opened.device);
    return reply;
  }

  FakeKernel kernel_;
};

TEST_F(WindowsPowerMode, CheckPowerModeGoesOutAsOneNonDataPassThroughRecord) {
  const AtaReply reply = Send(CheckPowerModeCommand(), 1);
  EXPECT_EQ(reply.error, DeviceError::None);
  ASSERT_EQ(kernel_.controls.size(), 1u);
  const Control& control = kernel_.controls[0];
  EXPECT_EQ(control.path, "\\\\.\\PhysicalDrive1");
  EXPECT_EQ(control.code, static_cast<std::uint32_t>(IOCTL_ATA_PASS_THROUGH));
  // The disk was opened with the read and write rights the control demands.
  EXPECT_EQ(kernel_.accesses.back(), DeviceAccess::SmartControls);
  ASSERT_EQ(control.in.size(), sizeof(ATA_PASS_THROUGH_EX));
  EXPECT_EQ(control.outLength, sizeof(ATA_PASS_THROUGH_EX));
  ATA_PASS_THROUGH_EX record;
  std::memcpy(&record, control.in.data(), sizeof record);
  EXPECT_EQ(record.Length, sizeof(ATA_PASS_THROUGH_EX));
  EXPECT_EQ(record.AtaFlags, ATA_FLAGS_DRDY_REQUIRED);  // no data flag: nothing moves
  EXPECT_EQ(record.PathId, 0);
  EXPECT_EQ(record.TargetId, 0);
  EXPECT_EQ(record.Lun, 0);
  EXPECT_EQ(record.DataTransferLength, 0u);
  EXPECT_GT(record.TimeOutValue, 0u);
  EXPECT_LE(record.DataBufferOffset, sizeof(ATA_PASS_THROUGH_EX));
  const std::vector<BYTE> current(record.CurrentTaskFile, record.CurrentTaskFile + 8);
  EXPECT_EQ(current, (std::vector<BYTE>{0x00, 0x00, 0x00, 0x00, 0x00, 0xA0, 0xE5, 0x00}));
  const std::vector<BYTE> previous(record.PreviousTaskFile, record.PreviousTaskFile + 8);
  EXPECT_EQ(previous, std::vector<BYTE>(8, 0));
  EXPECT_TRUE(kernel_.open.empty());
}

// Every answer the driver can give: a power mode only from a drive that finished the command,
// a defined error for everything else, never a mode read from a record the drive did not fill.
TEST_F(WindowsPowerMode, TheDriversAnswerIsAPowerModeOrADefinedError) {
  const auto failing = [](DWORD error) {
    return [error](const ATA_PASS_THROUGH_EX&, BYTE*, DWORD&) -> DWORD { return error; };
  };
  struct Case {
    const char* what;
    PassThroughDriver driver;
    DeviceError error;
    AtaRegisters registers;
  };
  const Case kCases[] = {
      {"standby", Answering(0x00), DeviceError::None, {0, 0x00, 0, 0, 0, 0xA0, 0x50}},
      {"idle", Answering(0x80), DeviceError::None, {0, 0x80, 0, 0, 0, 0xA0, 0x50}},
      {"active or idle", Answering(0xFF), DeviceError::None, {0, 0xFF, 0, 0, 0, 0xA0, 0x50}},
      {"driver without pass-through (invalid function)", failing(ERROR_INVALID_FUNCTION),
       DeviceError::InvalidFunction, {}},
      {"driver without pass-through (not supported)", failing(ERROR_NOT_SUPPORTED), DeviceError::NotSupported, {}},
      {"handle or caller without the rights", failing(ERROR_ACCESS_DENIED), DeviceError::AccessDenied, {}},
      {"disk lost on the way", failing(ERROR_IO_DEVICE), DeviceError::IoDevice, {}},
      {"driver times the command out", failing(ERROR_SEM_TIMEOUT), DeviceError::GeneralFailure, {}},
      {"drive aborts the command", Answering(0x00, 0x51, 0x04), DeviceError::DriveAborted,
       {0x04, 0x00, 0, 0, 0, 0xA0, 0x51}},
      {"drive still busy", Answering(0x00, 0xD0), DeviceError::NotReady, {}},
      {"drive not ready", Answering(0x00, 0x00), DeviceError::NotReady, {}},
      // A driver that succeeds and returns the record as it came in: the command byte where the
      // status belongs, and a count of zero that must not be read as standby.
      {"record returned unchanged",
       [](const ATA_PASS_THROUGH_EX& request, BYTE* out, DWORD& returned) -> DWORD {
         std::memcpy(out, &request, sizeof request);
         returned = sizeof request;
         return ERROR_SUCCESS;
       },
       DeviceError::NotReady, {}},
      // Buffered controls copy back only what the driver says it returned.
      {"success with nothing returned",
       [](const ATA_PASS_THROUGH_EX&, BYTE*, DWORD& returned) -> DWORD {
         returned = 0;
         return ERROR_SUCCESS;
       },
       DeviceError::IoDevice, {}},
      {"record cut short",
       [](const ATA_PASS_THROUGH_EX& request, BYTE* out, DWORD& returned) -> DWORD {
         Answering(0x80)(request, out, returned);
         returned = offsetof(ATA_PASS_THROUGH_EX, CurrentTaskFile);
         return ERROR_SUCCESS;
       },
       DeviceError::IoDevice, {}},
      {"record of another length",
       [](const ATA_PASS_THROUGH_EX& request, BYTE* out, DWORD& returned) -> DWORD {
         ATA_PASS_THROUGH_EX reply = request;
         reply.Length = 0;
         reply.CurrentTaskFile[1] = 0x80;
         reply.CurrentTaskFile[6] = 0x50;
         std::memcpy(out, &reply, sizeof reply);
         returned = sizeof reply;
         return ERROR_SUCCESS;
       },
       DeviceError::IoDevice, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    kernel_.driver = c.driver;
    const AtaReply reply = Send(CheckPowerModeCommand());
    EXPECT_EQ(reply.error, c.error);
    EXPECT_EQ(reply.registers, c.registers);
    EXPECT_TRUE(reply.data.empty());
  }
}

// What the SMART controls carry keeps them; the rest goes through pass-through.
TEST_F(WindowsPowerMode, OnlyWhatTheSmartControlsCannotCarryTakesThePassThroughRoute) {
  struct Case {
    const char* what;
    AtaCommand command;
    std::uint32_t code;
  };
  const Case kCases[] = {
      {"IDENTIFY DEVICE", IdentifyCommand(), SMART_RCV_DRIVE_DATA},
      {"SMART ENABLE OPERATIONS", SmartEnableCommand(), SMART_SEND_DRIVE_COMMAND},
      {"SMART RETURN STATUS", SmartStatusCommand(), SMART_SEND_DRIVE_COMMAND},
      {"SMART READ DATA", SmartReadDataCommand(), SMART_RCV_DRIVE_DATA},
      {"SMART READ THRESHOLDS", SmartReadThresholdsCommand(), SMART_RCV_DRIVE_DATA},
      {"SMART READ LOG", SmartReadLogCommand(kSummaryErrorLogAddress), SMART_RCV_DRIVE_DATA},
      {"SMART EXECUTE OFF-LINE IMMEDIATE", SmartExecuteOfflineCommand(0x01), SMART_SEND_DRIVE_COMMAND},
      {"CHECK POWER MODE", CheckPowerModeCommand(), IOCTL_ATA_PASS_THROUGH},
      {"SMART READ LOG of two pages", SmartReadLogCommand(0x06, 2), IOCTL_ATA_PASS_THROUGH},
      {"READ LOG EXT", ReadLogExtCommand(0x07, 0, 1), IOCTL_ATA_PASS_THROUGH},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Send(c.command);
    ASSERT_EQ(kernel_.controls.size(), 1u);
    EXPECT_EQ(kernel_.controls[0].code, c.code);
  }
}

// Every command the SMART controls cannot carry goes through pass-through: data either way, 48-bit
// registers, several sectors. The record says so in its flags, lengths and task files, the data
// lies behind it, and what the drive read comes back whole or not at all.
TEST_F(WindowsPowerMode, PassThroughCarriesDataEitherWayAnd48BitCommands) {
  kernel_.driver = [](const ATA_PASS_THROUGH_EX& request, BYTE* out, DWORD& returned) -> DWORD {
    ATA_PASS_THROUGH_EX reply = request;
    reply.CurrentTaskFile[6] = 0x50;
    std::memcpy(out, &reply, sizeof reply);
    if ((request.AtaFlags & ATA_FLAGS_DATA_IN) != 0) {
      for (DWORD i = 0; i < request.DataTransferLength; ++i) out[request.DataBufferOffset + i] = BYTE(i / 512 + 1);
    }
    returned = sizeof reply + request.DataTransferLength;
    return ERROR_SUCCESS;
  };
  const AtaReply pages = Send(ReadLogExtCommand(0x07, 0x0101, 2));
  ASSERT_EQ(pages.error, DeviceError::None);
  ASSERT_EQ(pages.data.size(), 1024u);
  EXPECT_EQ(pages.Sector(0)->front(), 1);
  EXPECT_EQ(pages.Sector(1)->back(), 2);
  ASSERT_EQ(kernel_.controls.size(), 1u);
  const Control& read = kernel_.controls[0];
  EXPECT_EQ(read.code, static_cast<std::uint32_t>(IOCTL_ATA_PASS_THROUGH));
  ASSERT_EQ(read.in.size(), sizeof(ATA_PASS_THROUGH_EX) + 1024);
  EXPECT_EQ(read.outLength, sizeof(ATA_PASS_THROUGH_EX) + 1024);
  ATA_PASS_THROUGH_EX record;
  std::memcpy(&record, read.in.data(), sizeof record);
  EXPECT_EQ(record.AtaFlags, ATA_FLAGS_DRDY_REQUIRED | ATA_FLAGS_DATA_IN | ATA_FLAGS_48BIT_COMMAND);
  EXPECT_EQ(record.DataTransferLength, 1024u);
  EXPECT_EQ(record.DataBufferOffset, sizeof record);
  EXPECT_EQ(record.TimeOutValue, kAtaPassThroughDataTimeoutSeconds);
  const BYTE current[8] = {0x00, 0x02, 0x07, 0x01, 0x00, 0xA0, 0x2F, 0};
  const BYTE previous[8] = {0x00, 0x00, 0x00, 0x01, 0x00, 0, 0, 0};
  EXPECT_EQ(std::memcmp(record.CurrentTaskFile, current, 8), 0);
  EXPECT_EQ(std::memcmp(record.PreviousTaskFile, previous, 8), 0);

  // Two pages of SMART READ LOG: more than the SMART controls read at once.
  EXPECT_EQ(Send(SmartReadLogCommand(0x06, 2)).data.size(), 1024u);
  ASSERT_EQ(kernel_.controls.size(), 1u);
  std::memcpy(&record, kernel_.controls[0].in.data(), sizeof record);
  EXPECT_EQ(record.AtaFlags, ATA_FLAGS_DRDY_REQUIRED | ATA_FLAGS_DATA_IN);

  // Data to the drive: behind the record, flagged out, nothing read back.
  AtaCommand write;
  write.registers = {0xD6, 1, 0xE0, 0x4F, 0xC2, 0xA0, 0xB0};
  write.protocol = AtaProtocol::PioDataOut;
  write.sectors = 1;
  write.data.assign(512, 0x5A);
  const AtaReply written = Send(write);
  EXPECT_EQ(written.error, DeviceError::None);
  EXPECT_TRUE(written.data.empty());
  ASSERT_EQ(kernel_.controls.size(), 1u);
  std::memcpy(&record, kernel_.controls[0].in.data(), sizeof record);
  EXPECT_EQ(record.AtaFlags, ATA_FLAGS_DRDY_REQUIRED | ATA_FLAGS_DATA_OUT);
  EXPECT_EQ(std::vector<BYTE>(kernel_.controls[0].in.begin() + sizeof record, kernel_.controls[0].in.end()), write.data);

  // A reply that does not reach the end of the data brought none of it.
  kernel_.driver = Answering(0);
  const AtaReply cut = Send(ReadLogExtCommand(0x07, 0, 1));
  EXPECT_EQ(cut.error, DeviceError::IoDevice);
  EXPECT_TRUE(cut.data.empty());
}

// The backend declares what it carries: everything on the NT family, the SMART controls alone
// through SMARTVSD.
TEST_F(WindowsPowerMode, CarriageOfEachFamily) {
  for (const bool legacy : {false, true}) {
    kernel_.legacy = legacy;
    const std::unique_ptr<DeviceBackend> backend = MakeWindowsDriveBackend(kernel_.Calls());
    const DeviceOpenResult opened = backend->Open(0);
    ASSERT_EQ(opened.error, DeviceError::None);
    EXPECT_EQ(backend->Carriage(opened.device), legacy ? kCarriesSmartControlsOnly : kCarriesEverything);
    backend->Close(opened.device);
  }
}

// SMARTVSD, the 9x family's driver, takes the SMART controls only.
TEST_F(WindowsPowerMode, The9xFamilyRefusesCheckPowerModeUnsent) {
  kernel_.legacy = true;
  const AtaReply reply = Send(CheckPowerModeCommand());
  EXPECT_EQ(reply.error, DeviceError::InvalidFunction);
  EXPECT_TRUE(kernel_.controls.empty());
  EXPECT_TRUE(kernel_.open.empty());
}

// Wine opens its first disk but takes no ATA pass-through on it (nor on a volume): the control
// fails with ERROR_NOT_SUPPORTED, which reaches the caller as NotSupported and no power mode.
TEST(WinePowerMode, PassThroughIsNotSupportedOnWinesDisks) {
  if (!ovix::testing::RunningUnderWine()) GTEST_SKIP() << "what the machine's disks answer is known under Wine only";
  const KernelDeviceCalls real = RealKernelDeviceCalls();
  const std::unique_ptr<DeviceBackend> backend = MakeWindowsDriveBackend(real);
  const DeviceOpenResult opened = backend->Open(0);
  ASSERT_EQ(opened.error, DeviceError::None);
  const AtaReply reply = backend->Execute(opened.device, CheckPowerModeCommand());
  backend->Close(opened.device);
  EXPECT_EQ(reply.error, DeviceError::NotSupported);
  EXPECT_EQ(reply.registers, AtaRegisters{});
}

}  // namespace
}  // namespace ovix::platform::windows
