// The ATA pass-through record the Windows disk drivers take (IOCTL_ATA_PASS_THROUGH), in a record
// of our own: a command's registers going out in the current task file (the high bytes of a 48-bit
// one in the previous task file), its data behind the record either way, and the drive's registers
// read back from the same places. The SMART controls carry IDENTIFY and SMART reads of one sector
// only; every other command goes this way. A driver's reply is outside input: it counts only when
// it came back whole and the drive's status says the command finished.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "DeviceBackend.h"
#include "windows/StorageQueryRecords.h"

namespace ovix::platform::windows {

// The disk controllers' device type; the control needs a handle with read and write rights.
constexpr std::uint32_t kControllerDeviceType = 0x04;
constexpr std::uint32_t kReadWriteAccess = 0x3;
constexpr std::uint32_t kIoctlAtaPassThrough =
    DeviceControlCode(kControllerDeviceType, 0x40B, kMethodBuffered, kReadWriteAccess);
static_assert(kIoctlAtaPassThrough == 0x4D02C);

// The record's flags: the driver waits for the drive to be ready (DRDY) before sending the
// command; the data flags say which way data moves, and how.
constexpr std::uint16_t kAtaFlagDrdyRequired = 0x01;
constexpr std::uint16_t kAtaFlagDataIn = 0x02;
constexpr std::uint16_t kAtaFlagDataOut = 0x04;
constexpr std::uint16_t kAtaFlag48BitCommand = 0x08;
constexpr std::uint16_t kAtaFlagUseDma = 0x10;

// Seconds the driver gives the command: one without data is answered by the drive's electronics,
// without spinning up; one that moves data may wait for the disk to spin up.
constexpr std::uint32_t kAtaPassThroughTimeoutSeconds = 10;
constexpr std::uint32_t kAtaPassThroughDataTimeoutSeconds = 60;

// The task file's eight bytes, in register order. On the way back the features byte holds the
// error register and the command byte the status register.
enum AtaTaskFileByte : std::size_t {
  kTaskFeaturesOrError = 0,
  kTaskCount = 1,
  kTaskLbaLow = 2,
  kTaskLbaMid = 3,
  kTaskLbaHigh = 4,
  kTaskDevice = 5,
  kTaskCommandOrStatus = 6,
  kTaskFileLength = 8,  // the eighth byte is reserved
};

// Bits of the status register.
constexpr std::uint8_t kAtaStatusBusy = 0x80;
constexpr std::uint8_t kAtaStatusReady = 0x40;
constexpr std::uint8_t kAtaStatusError = 0x01;

// The record in the system's natural alignment (not packed): the data offset is pointer-sized, so
// the record is 48 bytes in a 64-bit program and 40 in a 32-bit one.
struct AtaPassThroughRecord {
  std::uint16_t Length;                           // 0: the record's own size
  std::uint16_t AtaFlags;                         // 2
  std::uint8_t PathId;                            // 4
  std::uint8_t TargetId;                          // 5
  std::uint8_t Lun;                               // 6
  std::uint8_t ReservedAsUchar;                   // 7
  std::uint32_t DataTransferLength;               // 8
  std::uint32_t TimeOutValue;                     // 12: seconds
  std::uint32_t ReservedAsUlong;                  // 16
  std::uintptr_t DataBufferOffset;                // 20 (32-bit), 24 (64-bit): from the record's start
  std::uint8_t PreviousTaskFile[kTaskFileLength];  // the high bytes of a 48-bit command
  std::uint8_t CurrentTaskFile[kTaskFileLength];
};
constexpr bool kPointersAre64Bit = sizeof(void*) == 8;
static_assert(sizeof(AtaPassThroughRecord) == (kPointersAre64Bit ? 48 : 40));
static_assert(offsetof(AtaPassThroughRecord, AtaFlags) == 2);
static_assert(offsetof(AtaPassThroughRecord, PathId) == 4);
static_assert(offsetof(AtaPassThroughRecord, ReservedAsUchar) == 7);
static_assert(offsetof(AtaPassThroughRecord, DataTransferLength) == 8);
static_assert(offsetof(AtaPassThroughRecord, TimeOutValue) == 12);
static_assert(offsetof(AtaPassThroughRecord, ReservedAsUlong) == 16);
static_assert(offsetof(AtaPassThroughRecord, DataBufferOffset) == (kPointersAre64Bit ? 24 : 20));
static_assert(offsetof(AtaPassThroughRecord, PreviousTaskFile) == (kPointersAre64Bit ? 32 : 24));
static_assert(offsetof(AtaPassThroughRecord, CurrentTaskFile) == (kPointersAre64Bit ? 40 : 32));

// The record for a command, its data buffer just behind it (the data-out command's data in it):
// nothing for a descriptor whose data is not its sectors' length. The driver writes its answer
// over the same number of bytes.
std::optional<std::vector<std::uint8_t>> EncodeAtaPassThrough(const AtaCommand& command);

// The drive's answer in a reply of which the driver says it returned `bytesReturned` bytes, to
// `command`. The registers are read only from a whole record (IoDevice otherwise: the answer did
// not come back), and a data-in command's data only when all of it came back; a drive still busy
// or not ready has not answered (NotReady); one that sets the error bit refused the command
// (DriveAborted, with its error register).
struct AtaPassThroughAnswer {
  DeviceError error = DeviceError::None;
  AtaRegisters registers;
  AtaHighBytes high;               // a 48-bit command's high bytes (previous task file)
  std::vector<std::uint8_t> data;  // what a data-in command read
};
AtaPassThroughAnswer ReadAtaPassThroughReply(std::span<const std::uint8_t> reply, std::uint32_t bytesReturned,
                                             const AtaCommand& command);

}  // namespace ovix::platform::windows
