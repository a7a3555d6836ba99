// One read of one ATA drive as a record: who the drive is, the sectors and the status answer it
// gave, when, and — when the read failed — the step that failed and why. Hosts take their
// verdicts, tables and texts from it; nothing in it is re-read from the drive.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "AtaCommands.h"
#include "DeviceBackend.h"

namespace ovix::drives {

// The steps of a read are the commands AtaCommands.h names, after opening the device.
using platform::AtaRequest;
using platform::PowerMode;
using platform::PowerModeName;

// In which power modes a read leaves the drive alone: never (every drive is read, and the power mode
// is not asked), sleep, standby (and sleep), idle (and standby and sleep).
enum class PowerPolicy : std::uint8_t { Never, Sleep, Standby, Idle };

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
  AtaRequest Step = AtaRequest::OpenDevice;
  FailureKind Kind = FailureKind::Failed;
  platform::DeviceError Error = platform::DeviceError::GeneralFailure;
  std::uint8_t ErrorRegister = 0;  // for Aborted
  std::string FoundSerial;         // for DriveChanged
  std::string Refusal;             // for a command that was not sent: why (the drive set's gate)
};

// The failure of step `step` from the error it met (the open's, or a command's reply).
ReadFailure FailureOf(AtaRequest step, platform::DeviceError error, std::uint8_t errorRegister = 0,
                      std::string refusal = {});

// One read of a log: its pages, or why there are none.
struct LogRead {
  std::uint8_t Address = 0;
  AtaRequest Via = AtaRequest::SmartReadLog;  // the command that read it, or would have
  std::vector<std::uint8_t> Pages;            // 512 bytes a page, from the first page asked for
  bool Listed = true;            // false: the drive's directory says it holds no such log; nothing was sent
  std::optional<ReadFailure> Failure;  // the read was sent and failed, or could not be sent
  // Why READ LOG EXT was not used on a drive that has the feature (the gate's refusal).
  std::string ExtendedRefused;

  bool Succeeded() const { return Listed && !Failure && !Pages.empty(); }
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
  std::vector<LogRead> Logs;  // the further logs the read was asked for, in the order asked
  // The answers of SCT Error Recovery Control gets (read timer, then write timer) when asked.
  std::vector<platform::AtaReply> ErcAnswers;
  std::optional<ReadFailure> Failure;

  bool Succeeded() const { return !Failure.has_value() && !Skipped; }
};

// A person's words for a failure, the step named as AtaCommands.h names it, with the fix where
// there is one: "access denied: reading drives needs root or CAP_SYS_RAWIO".
std::string DescribeFailure(const ReadFailure& failure);

}  // namespace ovix::drives
