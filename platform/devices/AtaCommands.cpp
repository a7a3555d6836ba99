// The named ATA commands as one table: names, registers, width, protocol, length, registers back,
// and the gate that sends only those commands, and only where the backend carries them.
#include "AtaCommands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "OvixAtaLogRecords.h"

namespace ovix::platform {
namespace {

constexpr std::uint8_t kMasterDevice = 0xA0;
constexpr std::uint8_t kAnyFeatures = 0;  // a command that is not SMART ignores the features register
constexpr std::uint8_t kNoCommand = 0;    // the open is a step, not a command

// How many sectors a data command moves.
enum class Length : std::uint8_t {
  None,        // a non-data command
  OneSector,   // always one sector
  CountPages,  // the count register names the pages (a log read), 16 bits wide in a 48-bit command
};

struct NamedCommand {
  AtaRequest request;
  std::string_view name;      // traces, messages and failed steps
  std::string_view failWord;  // a drive profile's "fail" word; empty: none
  std::uint8_t command;
  std::uint8_t features;  // the SMART sub-command; kAnyFeatures for other commands
  bool extended;          // a 48-bit command
  AtaProtocol protocol;
  Length length;
  bool wantsRegisters;
};

using P = AtaProtocol;
// clang-format off
// The order of the fail words is the order profiles' error messages list them in.
constexpr NamedCommand kNamedCommands[] = {
    {AtaRequest::OpenDevice,          "opening the device",               "open",            kNoCommand,         kAnyFeatures,           false, P::NonData,   Length::None,       false},
    {AtaRequest::Identify,            "IDENTIFY DEVICE",                  "identify",        kAtaIdentifyDevice, kAnyFeatures,           false, P::PioDataIn, Length::OneSector,  false},
    {AtaRequest::SmartStatus,         "SMART RETURN STATUS",              "status",          kAtaSmart,          kSmartReturnStatus,     false, P::NonData,   Length::None,       true},
    {AtaRequest::SmartEnable,         "SMART ENABLE OPERATIONS",          "enable",          kAtaSmart,          kSmartEnableOperations, false, P::NonData,   Length::None,       false},
    {AtaRequest::SmartReadData,       "SMART READ DATA",                  "read_data",       kAtaSmart,          kSmartReadData,         false, P::PioDataIn, Length::OneSector,  false},
    {AtaRequest::SmartReadThresholds, "SMART READ THRESHOLDS",            "read_thresholds", kAtaSmart,          kSmartReadThresholds,   false, P::PioDataIn, Length::OneSector,  false},
    {AtaRequest::SmartReadLog,        "SMART READ LOG",                   "read_log",        kAtaSmart,          kSmartReadLog,          false, P::PioDataIn, Length::CountPages, false},
    {AtaRequest::SmartExecuteOffline, "SMART EXECUTE OFF-LINE IMMEDIATE", "self_test",       kAtaSmart,          kSmartExecuteOffline,   false, P::NonData,   Length::None,       false},
    // On AHCI a data-in command with the registers asked back comes back as a failure although its
    // data is good, so only the commands that answer in nothing but registers ask for them.
    {AtaRequest::CheckPowerMode,      "CHECK POWER MODE",                 "",                kAtaCheckPowerMode, kAnyFeatures,           false, P::NonData,   Length::None,       true},
    {AtaRequest::ReadLogExt,          "READ LOG EXT",                     "",                kAtaReadLogExt,     kAnyFeatures,           true,  P::PioDataIn, Length::CountPages, false},
    // Only the SCT requests below, with their answer in the registers (the ERC timers).
    {AtaRequest::SmartWriteLog,       "SMART WRITE LOG",                  "",                kAtaSmart,          kSmartWriteLog,         false, P::PioDataOut, Length::CountPages, true},
};
// clang-format on

constexpr std::string_view kPowerModeNames[] = {"unknown", "active", "idle", "standby", "sleep",
                                                 "runtime-suspended"};
static_assert(std::size(kPowerModeNames) == static_cast<std::size_t>(PowerMode::RuntimeSuspended) + 1);

const NamedCommand* FindNamed(AtaRequest request) {
  const auto found = std::find_if(std::begin(kNamedCommands), std::end(kNamedCommands),
                                  [&](const NamedCommand& c) { return c.request == request; });
  return found == std::end(kNamedCommands) ? nullptr : &*found;
}

bool IsCommand(const NamedCommand& named) { return named.request != AtaRequest::OpenDevice; }

std::uint16_t CountOf(const AtaTaskFile& registers, const AtaHighBytes& high, bool extended) {
  return static_cast<std::uint16_t>(registers.count | (extended ? high.count << 8 : 0));
}

AtaCommand Shaped(const NamedCommand& named, const AtaTaskFile& registers, const AtaHighBytes& high = {}) {
  AtaCommand command;
  command.registers = registers;
  command.extended = named.extended;
  if (named.extended) command.high = high;
  command.protocol = named.protocol;
  switch (named.length) {
    case Length::OneSector: command.sectors = 1; break;
    case Length::CountPages: command.sectors = CountOf(registers, high, named.extended); break;
    case Length::None: break;
  }
  command.wantsRegisters = named.wantsRegisters;
  return command;
}

AtaTaskFile StandardRegisters(const NamedCommand& named, std::uint8_t count = 0, std::uint8_t lbaLow = 0) {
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
  return registers;
}

AtaCommand Standard(AtaRequest request, std::uint8_t count = 0, std::uint8_t lbaLow = 0) {
  const NamedCommand& named = *FindNamed(request);
  return Shaped(named, StandardRegisters(named, count, lbaLow));
}

std::string HexByte(std::uint8_t value) {
  char text[4];
  std::snprintf(text, sizeof text, "%02Xh", value);
  return text;
}

// The SCT requests that go out: each reads, none changes the drive. Action 2 (Write Same) writes
// the medium; the ERC "set" functions and Feature Control change how the drive behaves.
struct SctRequest {
  std::uint16_t action;
  std::uint16_t function;
  std::uint16_t selection;
};
constexpr std::uint16_t kSctErcAction = 3;
constexpr std::uint16_t kSctErcGet = 2;
constexpr std::uint16_t kSctErcReadTimer = 1;
constexpr std::uint16_t kSctErcWriteTimer = 2;
constexpr std::uint16_t kSctDataTableAction = 5;
constexpr std::uint16_t kSctDataTableRead = 1;
constexpr std::uint16_t kSctTemperatureHistoryTable = 2;
constexpr SctRequest kSctRequests[] = {
    {kSctDataTableAction, kSctDataTableRead, kSctTemperatureHistoryTable},
    {kSctErcAction, kSctErcGet, kSctErcReadTimer},
    {kSctErcAction, kSctErcGet, kSctErcWriteTimer},
};

// Why a SMART WRITE LOG is not sent, if it is not: only one sector to log E0h holding one of the
// requests above, every other byte zero.
std::optional<std::string> WriteLogRefusal(const AtaCommand& command) {
  if (command.registers.lbaLow != kOvixSctCommandStatusAddress) {
    return "SMART WRITE LOG to log " + HexByte(command.registers.lbaLow) + " would change the drive; only SCT requests to log E0h are sent";
  }
  if (command.sectors != 1 || command.data.size() != kAtaSectorSize) {
    return std::string("SMART WRITE LOG carries one sector, an SCT request, and nothing else");
  }
  OvixSctCommand sct;
  std::memcpy(&sct, command.data.data(), sizeof sct);
  const bool restZero = sct.Value == 0 && std::all_of(std::begin(sct.Reserved), std::end(sct.Reserved),
                                                       [](std::uint8_t b) { return b == 0; });
  const bool named = std::any_of(std::begin(kSctRequests), std::end(kSctRequests), [&](const SctRequest& r) {
    return r.action == sct.Action && r.function == sct.Function && r.selection == sct.Selection;
  });
  if (!named || !restZero) {
    char text[96];
    std::snprintf(text, sizeof text, "SCT action %u, function %u, selection %u", unsigned{sct.Action},
                  unsigned{sct.Function}, unsigned{sct.Selection});
    return std::string(text) + (named ? " with further bytes" : "") +
           " is not a request this system sends: it sends the temperature history table read and the ERC get only";
  }
  return std::nullopt;
}

AtaCommand SctCommand(const SctRequest& request) {
  const NamedCommand& named = *FindNamed(AtaRequest::SmartWriteLog);
  AtaCommand command = Shaped(named, StandardRegisters(named, 1, kOvixSctCommandStatusAddress));
  OvixSctCommand sct{};
  sct.Action = request.action;
  sct.Function = request.function;
  sct.Selection = request.selection;
  command.data.resize(kAtaSectorSize);
  std::memcpy(command.data.data(), &sct, sizeof sct);
  return command;
}

}  // namespace

std::string_view PowerModeName(PowerMode mode) {
  const auto index = static_cast<std::size_t>(mode);
  return index < std::size(kPowerModeNames) ? kPowerModeNames[index] : kPowerModeNames[0];
}

std::optional<PowerMode> PowerModeNamed(std::string_view name) {
  // Only what CHECK POWER MODE can answer: runtime suspension is the system's, not the drive's.
  for (std::size_t mode = 1; mode <= static_cast<std::size_t>(PowerMode::Sleep); ++mode) {
    if (kPowerModeNames[mode] == name) return static_cast<PowerMode>(mode);
  }
  return std::nullopt;
}

AtaRequest ClassifyAtaCommand(const AtaTaskFile& registers) {
  for (const NamedCommand& named : kNamedCommands) {
    if (!IsCommand(named) || named.command != registers.command) continue;
    if (named.command != kAtaSmart || named.features == registers.features) return named.request;
  }
  return registers.command == kAtaSmart ? AtaRequest::UnknownSmart : AtaRequest::UnknownCommand;
}

bool HasNamedShape(const AtaCommand& command) {
  const NamedCommand* named = FindNamed(ClassifyAtaCommand(command.registers));
  if (named == nullptr || command.extended != named->extended) return false;
  AtaCommand shaped = Shaped(*named, command.registers, command.high);
  // What a data-out command writes is its own: exactly its sectors.
  if (MovesDataOut(named->protocol)) {
    if (command.data.size() != std::size_t{command.sectors} * kAtaSectorSize) return false;
    shaped.data = command.data;
  }
  return shaped == command;
}

std::string_view AtaRequestName(AtaRequest request) {
  const NamedCommand* named = FindNamed(request);
  if (named != nullptr) return named->name;
  return request == AtaRequest::UnknownSmart ? "SMART (other sub-command)" : "other ATA command";
}

std::string_view StepName(AtaRequest request) { return AtaRequestName(request); }

std::string_view FailWord(AtaRequest request) {
  const NamedCommand* named = FindNamed(request);
  return named == nullptr ? std::string_view() : named->failWord;
}

std::optional<AtaRequest> RequestOfFailWord(std::string_view word) {
  for (const NamedCommand& named : kNamedCommands) {
    if (!named.failWord.empty() && named.failWord == word) return named.request;
  }
  return std::nullopt;
}

std::string FailWordList() {
  std::string list;
  for (const NamedCommand& named : kNamedCommands) {
    if (!named.failWord.empty()) list += (list.empty() ? "" : ", ") + std::string(named.failWord);
  }
  return list;
}

std::optional<std::string> Refusal(const AtaCommand& command, const AtaCarriage& carriage) {
  const AtaRequest request = ClassifyAtaCommand(command.registers);
  const std::string name(AtaRequestName(request));
  if (request == AtaRequest::UnknownSmart) {
    return "SMART sub-command " + HexByte(command.registers.features) + " is not one this system sends";
  }
  if (request == AtaRequest::UnknownCommand) {
    return "command " + HexByte(command.registers.command) + " is not one this system sends";
  }
  if (!HasNamedShape(command)) return name + " is sent in its own shape only";
  if (request == AtaRequest::SmartWriteLog) {
    if (std::optional<std::string> why = WriteLogRefusal(command)) return why;
  }
  // READ LOG EXT's features are the log's own options; for the SATA Phy event counters bit 0
  // resets them, so every read goes out with none.
  if (request == AtaRequest::ReadLogExt && command.registers.features != 0) {
    return "READ LOG EXT with features " + HexByte(command.registers.features) +
           " may change the log it reads (features 01h resets the Phy event counters); reads go out with none";
  }
  const bool identifyOrSmart = command.registers.command == kAtaIdentifyDevice || command.registers.command == kAtaSmart;
  if (!carriage.anyCommand && !identifyOrSmart) {
    return name + " needs ATA pass-through; this device carries IDENTIFY DEVICE and SMART commands only";
  }
  if (command.extended && !carriage.extended) {
    return name + " needs a 48-bit pass-through; this device carries 28-bit commands only";
  }
  if (command.sectors > 1 && !carriage.multiSector) {
    return name + " of " + std::to_string(command.sectors) +
           " sectors needs a multi-sector pass-through; this device carries one sector per command";
  }
  if (MovesDataOut(command.protocol) && !carriage.dataOut) {
    return name + " writes to the drive; this device carries no data to the drive";
  }
  if (UsesDma(command.protocol) && !carriage.dma) return name + " needs DMA; this device carries PIO commands only";
  const bool statusOnly = carriage.registers == RegisterReturn::SmartStatusOnly && request == AtaRequest::SmartStatus;
  if (command.wantsRegisters && carriage.registers != RegisterReturn::All && !statusOnly) {
    return name + " answers in the registers; this device returns none";
  }
  return std::nullopt;
}

AtaCommand IdentifyCommand() { return Standard(AtaRequest::Identify, 1); }
AtaCommand SmartEnableCommand() { return Standard(AtaRequest::SmartEnable); }
AtaCommand SmartStatusCommand() { return Standard(AtaRequest::SmartStatus); }
AtaCommand SmartReadDataCommand() { return Standard(AtaRequest::SmartReadData); }
AtaCommand SmartReadThresholdsCommand() { return Standard(AtaRequest::SmartReadThresholds); }
AtaCommand SmartReadLogCommand(std::uint8_t logAddress, std::uint8_t pages) {
  return Standard(AtaRequest::SmartReadLog, pages, logAddress);
}
// The page number goes in LBA 15:8 (its low byte) and LBA 39:32 (its high byte).
AtaCommand ReadLogExtCommand(std::uint8_t logAddress, std::uint16_t firstPage, std::uint16_t pages) {
  const NamedCommand& named = *FindNamed(AtaRequest::ReadLogExt);
  AtaTaskFile registers = StandardRegisters(named, static_cast<std::uint8_t>(pages & 0xFF), logAddress);
  registers.lbaMid = static_cast<std::uint8_t>(firstPage & 0xFF);
  AtaHighBytes high;
  high.count = static_cast<std::uint8_t>(pages >> 8);
  high.lbaMid = static_cast<std::uint8_t>(firstPage >> 8);
  return Shaped(named, registers, high);
}
AtaCommand SmartExecuteOfflineCommand(std::uint8_t subCommand) {
  return Standard(AtaRequest::SmartExecuteOffline, 0, subCommand);
}
AtaCommand CheckPowerModeCommand() { return Standard(AtaRequest::CheckPowerMode); }
AtaCommand SctTemperatureHistoryRequestCommand() { return SctCommand(kSctRequests[0]); }
AtaCommand SctErcGetCommand(bool writeTimer) { return SctCommand(kSctRequests[writeTimer ? 2 : 1]); }

std::optional<AtaCommand> DescriptorFor(AtaRequest request, const AtaTaskFile& registers) {
  const NamedCommand* named = FindNamed(request);
  // The request records carry no data to the drive: the SCT requests are the drive core's alone.
  if (named == nullptr || !IsCommand(*named) || named->extended || MovesDataOut(named->protocol)) return std::nullopt;
  return Shaped(*named, registers);
}

std::optional<bool> SmartStatusPassed(std::uint8_t lbaMid, std::uint8_t lbaHigh) {
  if (lbaMid == kSmartSignatureMid && lbaHigh == kSmartSignatureHigh) return true;
  if (lbaMid == kSmartExceededMid && lbaHigh == kSmartExceededHigh) return false;
  return std::nullopt;
}

}  // namespace ovix::platform
