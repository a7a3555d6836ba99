// The named ATA commands as one table: registers, direction, length and registers back.
#include "AtaCommands.h"

#include <algorithm>
#include <iterator>

namespace ovix::platform {
namespace {

constexpr std::uint8_t kMasterDevice = 0xA0;
constexpr std::uint8_t kAnyFeatures = 0;  // a command that is not SMART ignores the features register

struct NamedCommand {
  AtaRequest request;
  std::string_view name;
  std::uint8_t command;
  std::uint8_t features;  // the SMART sub-command; kAnyFeatures for other commands
  AtaTransfer transfer;
  bool wantsRegisters;
  bool countIsLength;  // the count register names the sectors read (a log read); else one sector
};

// clang-format off
constexpr NamedCommand kNamedCommands[] = {
    {AtaRequest::Identify,            "IDENTIFY DEVICE",                     kAtaIdentifyDevice, kAnyFeatures,           AtaTransfer::DataIn, false, false},
    {AtaRequest::SmartEnable,         "SMART ENABLE OPERATIONS",             kAtaSmart,          kSmartEnableOperations, AtaTransfer::None,   false, false},
    {AtaRequest::SmartStatus,         "SMART RETURN STATUS",                 kAtaSmart,          kSmartReturnStatus,     AtaTransfer::None,   true,  false},
    {AtaRequest::SmartReadData,       "SMART READ DATA",                     kAtaSmart,          kSmartReadData,         AtaTransfer::DataIn, false, false},
    {AtaRequest::SmartReadThresholds, "SMART READ THRESHOLDS",               kAtaSmart,          kSmartReadThresholds,   AtaTransfer::DataIn, false, false},
    {AtaRequest::SmartReadLog,        "SMART READ LOG",                      kAtaSmart,          kSmartReadLog,          AtaTransfer::DataIn, false, true},
    {AtaRequest::SmartExecuteOffline, "SMART EXECUTE OFF-LINE IMMEDIATE",    kAtaSmart,          kSmartExecuteOffline,   AtaTransfer::None,   false, false},
    // On AHCI a data-in command with the registers asked back comes back as a failure although its
    // data is good, so only the commands that answer in nothing but registers ask for them.
    {AtaRequest::CheckPowerMode,      "CHECK POWER MODE",                    kAtaCheckPowerMode, kAnyFeatures,           AtaTransfer::None,   true,  false},
};
// clang-format on

constexpr std::uint8_t kOneSector = 1;

const NamedCommand* FindNamed(AtaRequest request) {
  const auto found = std::find_if(std::begin(kNamedCommands), std::end(kNamedCommands),
                                  [&](const NamedCommand& c) { return c.request == request; });
  return found == std::end(kNamedCommands) ? nullptr : &*found;
}

AtaCommand Shaped(const NamedCommand& named, const AtaTaskFile& registers) {
  AtaCommand command;
  command.registers = registers;
  command.transfer = named.transfer;
  if (named.transfer == AtaTransfer::DataIn) command.sectors = named.countIsLength ? registers.count : kOneSector;
  command.wantsRegisters = named.wantsRegisters;
  return command;
}

AtaCommand Standard(AtaRequest request, std::uint8_t count = 0, std::uint8_t lbaLow = 0) {
  const NamedCommand& named = *FindNamed(request);
  AtaTaskFile registers;
  registers.features = named.features;
  registers.count = count;
  registers.lbaLow = lbaLow;
  if (named.command == kAtaSmart) {
    registers.lbaMid = kSmartSignatureMid;
    registers.lbaHigh = kSmartSignatureHigh;
  }
  registers.device = kMasterDevice;
  registers.command = named.command;
  return Shaped(named, registers);
}

}  // namespace

AtaRequest ClassifyAtaCommand(const AtaTaskFile& registers) {
  for (const NamedCommand& named : kNamedCommands) {
    if (named.command != registers.command) continue;
    if (named.command != kAtaSmart || named.features == registers.features) return named.request;
  }
  return registers.command == kAtaSmart ? AtaRequest::UnknownSmart : AtaRequest::UnknownCommand;
}

bool HasNamedShape(const AtaCommand& command) {
  const NamedCommand* named = FindNamed(ClassifyAtaCommand(command.registers));
  if (named == nullptr || command.extended) return false;
  const AtaCommand shaped = Shaped(*named, command.registers);
  return shaped == command;
}

std::string_view AtaRequestName(AtaRequest request) {
  const NamedCommand* named = FindNamed(request);
  if (named != nullptr) return named->name;
  return request == AtaRequest::UnknownSmart ? "SMART (other sub-command)" : "other ATA command";
}

AtaCommand IdentifyCommand() { return Standard(AtaRequest::Identify, kOneSector); }
AtaCommand SmartEnableCommand() { return Standard(AtaRequest::SmartEnable); }
AtaCommand SmartStatusCommand() { return Standard(AtaRequest::SmartStatus); }
AtaCommand SmartReadDataCommand() { return Standard(AtaRequest::SmartReadData); }
AtaCommand SmartReadThresholdsCommand() { return Standard(AtaRequest::SmartReadThresholds); }
AtaCommand SmartReadLogCommand(std::uint8_t logAddress) {
  return Standard(AtaRequest::SmartReadLog, kOneSector, logAddress);
}
AtaCommand SmartExecuteOfflineCommand(std::uint8_t subCommand) {
  return Standard(AtaRequest::SmartExecuteOffline, 0, subCommand);
}
AtaCommand CheckPowerModeCommand() { return Standard(AtaRequest::CheckPowerMode); }

std::optional<AtaCommand> DescriptorFor(AtaRequest request, const AtaTaskFile& registers) {
  const NamedCommand* named = FindNamed(request);
  if (named == nullptr) return std::nullopt;
  return Shaped(*named, registers);
}

std::optional<bool> SmartStatusPassed(std::uint8_t lbaMid, std::uint8_t lbaHigh) {
  if (lbaMid == kSmartSignatureMid && lbaHigh == kSmartSignatureHigh) return true;
  if (lbaMid == kSmartExceededMid && lbaHigh == kSmartExceededHigh) return false;
  return std::nullopt;
}

}  // namespace ovix::platform
