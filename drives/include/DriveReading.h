// One read of one ATA drive as a record: who the drive is, the sectors and the status answer it
// gave, when, and — when the read failed — the step that failed and why. Hosts take their
// verdicts, tables and texts from it; nothing in it is re-read from the drive.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "DeviceBackend.h"

namespace ovix::drives {

// The steps of a read, in the order they are taken.
enum class ReadStep : std::uint8_t {
  Open,
  Identify,
  Status,
  Enable,
  ReadData,
  ReadThresholds,
  ReadLog,
  SelfTest,  // EXECUTE OFF-LINE IMMEDIATE, which starts or stops a self-test
};

// The power mode CHECK POWER MODE finds. A sleeping drive does not answer; Unknown: not asked, or
// the system could not ask (no pass-through on the way to the drive).
// RuntimeSuspended: the system has put the disk to rest (Linux runtime power management); known
// from the system alone, without opening the disk.
enum class PowerMode : std::uint8_t { Unknown, Active, Idle, Standby, Sleep, RuntimeSuspended };

// In which power modes a read leaves the drive alone: never (every drive is read, and the power mode
// is not asked), sleep, standby (and sleep), idle (and standby and sleep).
enum class PowerPolicy : std::uint8_t { Never, Sleep, Standby, Idle };

// "active", "idle", "standby", "sleep", "runtime-suspended", "unknown".
std::string_view PowerModeName(PowerMode mode);
// The policy of "never", "sleep", "standby" or "idle"; nothing for any other text.
std::optional<PowerPolicy> ParsePowerPolicy(std::string_view text);
// True when `policy` leaves a drive in `mode` unread.
bool LeavesAlone(PowerPolicy policy, PowerMode mode);

enum class FailureKind : std::uint8_t {
  Gone,          // no drive has this id any more
  AccessDenied,  // the caller lacks the rights (root or CAP_SYS_RAWIO; Administrator on Windows)
  NotReady,      // the drive is there but does not answer
  Aborted,       // the drive refused the command; ErrorRegister says how
  DriveChanged,  // the id now names a drive with another serial
  Failed,        // the command was lost on the way (Error says how)
};

struct ReadFailure {
  ReadStep Step = ReadStep::Open;
  FailureKind Kind = FailureKind::Failed;
  platform::DeviceError Error = platform::DeviceError::GeneralFailure;
  std::uint8_t ErrorRegister = 0;  // for Aborted
  std::string FoundSerial;         // for DriveChanged
};

struct AtaReading {
  std::string Id;
  std::string OsDevice;
  std::string Model;
  std::string Serial;
  std::string Firmware;
  std::chrono::system_clock::time_point ReadAt;
  PowerMode Power = PowerMode::Unknown;  // asked first, unless the policy is never
  bool Skipped = false;  // the drive was in a power mode the policy leaves alone: nothing else was sent
  std::optional<platform::AtaSector> Identify;
  std::optional<platform::AtaRegisters> StatusAnswer;  // the RETURN STATUS registers, when it was answered
  bool SmartSwitchedOn = false;  // SMART was off; the read's ENABLE OPERATIONS switched it on
  std::optional<platform::AtaSector> Data;
  std::optional<platform::AtaSector> Thresholds;  // absent when the drive refused them
  std::optional<platform::AtaSector> ErrorLog;    // absent without error logging, or refused
  std::optional<ReadFailure> Failure;

  bool Succeeded() const { return !Failure.has_value() && !Skipped; }
};

// A person's words for a step ("SMART READ DATA") and for a failure, with the fix where there is
// one: "access denied: reading drives needs root or CAP_SYS_RAWIO".
std::string StepName(ReadStep step);
std::string DescribeFailure(const ReadFailure& failure);

}  // namespace ovix::drives
