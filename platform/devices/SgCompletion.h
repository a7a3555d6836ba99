// Decides what an SG_IO ATA PASS-THROUGH request came to: success with the drive's registers, an
// ATA error the drive reported, or a failure on the way to the drive.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "DeviceBackend.h"
#include "SgSense.h"

namespace ovix::platform {

// What the kernel reported for a completed SG_IO call.
struct SgCompletion {
  std::uint8_t scsiStatus = 0;    // sg_io_hdr.status
  std::uint16_t hostStatus = 0;   // sg_io_hdr.host_status
  std::uint16_t driverStatus = 0; // sg_io_hdr.driver_status
  std::span<const std::uint8_t> sense;  // the sb_len_wr bytes written
};

struct AtaOutcome {
  DeviceError error = DeviceError::None;  // DriveAborted: the drive refused the command
  std::uint8_t errorRegister = 0;         // the drive's error register, when it refused the command
  std::optional<AtaRegisters> registers;
  AtaHighBytes high;  // a 48-bit command's high register bytes, where the sense held them
};

// `registersWanted`: the request asked for the registers (CK_COND), and succeeds only with them.
AtaOutcome JudgeCompletion(const SgCompletion& completion, bool registersWanted);

// The error for an SG_IO or open() that failed with `errnoValue`.
DeviceError ErrorFromErrno(int errnoValue);

}  // namespace ovix::platform
