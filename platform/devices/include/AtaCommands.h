// The ATA commands this system sends, named once: their opcodes and SMART sub-commands, the
// SMART signature, and the command descriptor each one goes out as. Adding a command means adding
// it here and to the code that uses it; no backend changes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "DeviceBackend.h"
#include "OvixSmartRecords.h"

namespace ovix::platform {

constexpr std::uint8_t kAtaIdentifyDevice = 0xEC;
constexpr std::uint8_t kAtaSmart = 0xB0;
constexpr std::uint8_t kAtaCheckPowerMode = 0xE5;

// SMART sub-commands (the features register of kAtaSmart).
constexpr std::uint8_t kSmartReadData = 0xD0;
constexpr std::uint8_t kSmartReadThresholds = 0xD1;
constexpr std::uint8_t kSmartExecuteOffline = 0xD4;
constexpr std::uint8_t kSmartReadLog = 0xD5;
constexpr std::uint8_t kSmartEnableOperations = 0xD8;
constexpr std::uint8_t kSmartReturnStatus = 0xDA;

// LBA Mid/High of every SMART command, and of a RETURN STATUS answer that finds no threshold
// exceeded; the swapped pair says that one is.
constexpr std::uint8_t kSmartSignatureMid = kOvixSmartPassedMid;
constexpr std::uint8_t kSmartSignatureHigh = kOvixSmartPassedHigh;
constexpr std::uint8_t kSmartExceededMid = kOvixSmartExceededMid;
constexpr std::uint8_t kSmartExceededHigh = kOvixSmartExceededHigh;

constexpr std::uint8_t kSummaryErrorLogAddress = 0x01;

// The count register after CHECK POWER MODE.
constexpr std::uint8_t kPowerModeStandby = 0x00;
constexpr std::uint8_t kPowerModeIdle = 0x80;
constexpr std::uint8_t kPowerModeActiveOrIdle = 0xFF;
constexpr std::uint8_t kPowerModeNvCacheSpunDown = 0x40;  // a drive with an NV cache, spindle stopped
constexpr std::uint8_t kPowerModeNvCacheSpunUp = 0x41;

// The commands by name. `Unknown…` is any other command: no drive set sends it.
enum class AtaRequest : std::uint8_t {
  Identify,
  SmartEnable,
  SmartStatus,
  SmartReadData,
  SmartReadThresholds,
  SmartReadLog,
  SmartExecuteOffline,
  CheckPowerMode,
  UnknownSmart,    // the SMART command with a sub-command not named here
  UnknownCommand,  // any other ATA command
};

// Which named command a descriptor's registers are, and whether the rest of the descriptor is the
// named command's own shape (direction, length, registers back). A command that is not named, or
// named but sent in another shape, is not sent to a drive.
AtaRequest ClassifyAtaCommand(const AtaTaskFile& registers);
bool HasNamedShape(const AtaCommand& command);

// A short name for traces and messages ("SMART READ DATA").
std::string_view AtaRequestName(AtaRequest request);

// Descriptors of the named commands, with the registers a host without a device-select
// convention sends (master device, 0xA0).
AtaCommand IdentifyCommand();
AtaCommand SmartEnableCommand();
AtaCommand SmartStatusCommand();
AtaCommand SmartReadDataCommand();
AtaCommand SmartReadThresholdsCommand();
AtaCommand SmartReadLogCommand(std::uint8_t logAddress);
AtaCommand SmartExecuteOfflineCommand(std::uint8_t subCommand);
AtaCommand CheckPowerModeCommand();

// The descriptor a named request goes out as, with `registers` as given (the OS-call layer's
// request records bring their own); nothing for an unknown one.
std::optional<AtaCommand> DescriptorFor(AtaRequest request, const AtaTaskFile& registers);

// The SMART RETURN STATUS answer: passed, exceeded, or neither (nothing).
std::optional<bool> SmartStatusPassed(std::uint8_t lbaMid, std::uint8_t lbaHigh);

}  // namespace ovix::platform
