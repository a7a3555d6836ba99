// The ATA commands this system sends, named once: their opcodes and SMART sub-commands, the
// SMART signature, the command descriptor each one goes out as, and every name a step goes by.
// Adding a command means a row here and the code that uses it; no backend changes.
#pragma once

#include <cstdint>
#include <cstddef>
#include <optional>
#include <string>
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
constexpr std::uint8_t kSmartWriteLog = 0xD6;  // sent only as the SCT requests below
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

constexpr std::uint8_t kAtaReadLogExt = 0x2F;  // 48-bit, PIO data-in

// The power mode CHECK POWER MODE finds. A sleeping drive does not answer; Unknown: not asked, or
// the system could not ask (no pass-through on the way to the drive). RuntimeSuspended: the system
// has put the disk to rest (Linux runtime power management); known from the system alone, without
// opening the disk.
enum class PowerMode : std::uint8_t { Unknown, Active, Idle, Standby, Sleep, RuntimeSuspended };
// "active", "idle", "standby", "sleep", "runtime-suspended", "unknown".
std::string_view PowerModeName(PowerMode mode);
// The drive's mode a name gives ("unknown" and "runtime-suspended" name none).
std::optional<PowerMode> PowerModeNamed(std::string_view name);

// The steps of talking to a drive by name: opening its device, then the commands. `Unknown…` is
// any other command: no drive set sends it.
enum class AtaRequest : std::uint8_t {
  OpenDevice,  // not a command: the open that comes before every command
  Identify,
  SmartEnable,
  SmartStatus,
  SmartReadData,
  SmartReadThresholds,
  SmartReadLog,
  SmartExecuteOffline,
  CheckPowerMode,
  ReadLogExt,
  SmartWriteLog,   // an SCT request written to log E0h: the temperature history table or an ERC get
  UnknownSmart,    // the SMART command with a sub-command not named here
  UnknownCommand,  // any other ATA command
};
constexpr std::size_t kAtaRequestKinds = 13;

// Which named command a descriptor's registers are, and whether the rest of the descriptor is the
// named command's own shape (width, protocol, length, registers back). A command that is not
// named, or named but sent in another shape, is not sent to a drive.
AtaRequest ClassifyAtaCommand(const AtaTaskFile& registers);
bool HasNamedShape(const AtaCommand& command);

// The command's name for traces and messages ("SMART READ DATA").
std::string_view AtaRequestName(AtaRequest request);
// The step's name in a failure: the command's name, "opening the device" for the open.
std::string_view StepName(AtaRequest request);
// The word a drive profile's "fail" list names the step by ("read_data"); empty for steps a
// profile cannot make fail.
std::string_view FailWord(AtaRequest request);
std::optional<AtaRequest> RequestOfFailWord(std::string_view word);
// Every fail word, in table order, separated by ", ".
std::string FailWordList();

// Why the drive set does not send `command` to a device whose backend carries `carriage`
// ("READ LOG EXT needs a 48-bit pass-through; this device carries 28-bit commands only"); nothing
// when it goes out. Only the named commands in their own shape go out, and only where they fit.
std::optional<std::string> Refusal(const AtaCommand& command, const AtaCarriage& carriage);

// Descriptors of the named commands, with the registers a host without a device-select
// convention sends (master device, 0xA0).
AtaCommand IdentifyCommand();
AtaCommand SmartEnableCommand();
AtaCommand SmartStatusCommand();
AtaCommand SmartReadDataCommand();
AtaCommand SmartReadThresholdsCommand();
// SMART READ LOG always starts at the log's first page.
AtaCommand SmartReadLogCommand(std::uint8_t logAddress, std::uint8_t pages = 1);
AtaCommand ReadLogExtCommand(std::uint8_t logAddress, std::uint16_t firstPage, std::uint16_t pages);
AtaCommand SmartExecuteOfflineCommand(std::uint8_t subCommand);
AtaCommand CheckPowerModeCommand();
// The two SCT requests (SMART WRITE LOG E0h, one sector out, the registers back): read the
// temperature history table into log E1h (data table, action 5, function 1, table 2), and get an
// Error Recovery Control timer (action 3, function 2; the read timer, or the write timer). These
// are the only writes the gate lets out, and it checks the sector: they read, they change nothing.
AtaCommand SctTemperatureHistoryRequestCommand();
AtaCommand SctErcGetCommand(bool writeTimer);

// The descriptor a named 28-bit request goes out as, with `registers` as given (the OS-call
// layer's request records bring their own); nothing for an unknown one or one that writes data.
std::optional<AtaCommand> DescriptorFor(AtaRequest request, const AtaTaskFile& registers);

// The SMART RETURN STATUS answer: passed, exceeded, or neither (nothing).
std::optional<bool> SmartStatusPassed(std::uint8_t lbaMid, std::uint8_t lbaHigh);

}  // namespace ovix::platform
