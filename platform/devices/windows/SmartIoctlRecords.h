// The SMART pass-through records as the system's own <winioctl.h> lays them out: a typed command
// made into the request record the disk driver takes, and the driver's result record read back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "DeviceBackend.h"

namespace ovix::platform::windows {

struct SmartControl {
  std::uint32_t controlCode = 0;   // SMART_RCV_DRIVE_DATA or SMART_SEND_DRIVE_COMMAND
  std::vector<std::uint8_t> in;    // SENDCMDINPARAMS without its one-byte data placeholder
  std::uint32_t outLength = 0;     // SENDCMDOUTPARAMS header and the answer's data
};

// The control that carries a command: IDENTIFY DEVICE or SMART, non-data or reading one sector;
// nothing for any other, which these controls cannot carry. `driveNumber` goes into the record
// (SMARTVSD picks the drive by it).
std::optional<SmartControl> EncodeSmartControl(const AtaCommand& command, std::uint8_t driveNumber);

// What the driver wrote into a result record of `control.outLength` bytes.
struct SmartResult {
  bool driveRefused = false;  // the driver reports an error of the drive (SMART_IDE_ERROR)
  AtaRegisters registers;     // the drive's error register when refused; its answer registers
                              // after a command that answers in them
  std::optional<AtaSector> sector;  // the data of a sector read
};
SmartResult ReadSmartResult(const AtaCommand& command, const std::vector<std::uint8_t>& out);

// The backend's error for an error code of the system.
DeviceError DeviceErrorOf(std::uint32_t systemError);

// The system's record sizes and control codes, for tests to hold against the records the
// component builds.
struct SystemSmartLayout {
  std::size_t SendCmdInParamsSize;
  std::size_t SendCmdInParamsBufferOffset;
  std::size_t SendCmdOutParamsSize;
  std::size_t SendCmdOutParamsBufferOffset;
  std::size_t IdeRegsSize;
  std::size_t DriverStatusSize;
  std::uint32_t GetVersionCode;
  std::uint32_t SendDriveCommandCode;
  std::uint32_t ReceiveDriveDataCode;
};
SystemSmartLayout SystemLayout();

}  // namespace ovix::platform::windows
