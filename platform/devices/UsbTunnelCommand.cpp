// The command blocks of the USB bridge families' ATA tunnels, byte by byte as the families lay
// them out, and the register answers they read back.
#include "UsbTunnelCommand.h"

#include "AtaCommands.h"

namespace ovix::platform {
namespace {

constexpr std::uint8_t kMasterDevice = 0xA0;
constexpr std::uint8_t kSlaveDevice = 0xB0;
// Clearing 0xB0 keeps bit 6, the LBA flag, and the low four bits of the device register.
constexpr std::uint8_t kDeviceSelectBits = 0xB0;  // obsolete bits 7 and 5, and DEV

// JMicron
constexpr std::uint8_t kJmicronOpcode = 0xDF;
constexpr std::uint8_t kJmicronReadOrNoData = 0x10;
constexpr std::uint8_t kJmicronWrite = 0x00;
constexpr std::uint8_t kJmicronRegisterRead = 0xFD;
constexpr std::uint16_t kJmicronPortStateAddress = 0x720F;
constexpr std::uint8_t kJmicronPort0Present = 0x04;
constexpr std::uint8_t kJmicronPort1Present = 0x40;
// The Prolific vendor id, which newer PL2507/PL3507 firmware wants as the tail of the block.
constexpr std::uint8_t kCheckWord[2] = {0x06, 0x7B};

// Cypress ATACB
constexpr std::uint8_t kAtacbSubcommand = 0x24;
constexpr std::uint8_t kAtacbIdentifyPacket = 0x80;
constexpr std::uint8_t kAtacbReadTaskFile = 0x01;
constexpr std::uint8_t kAtacbRegisterMask = 0xBE;  // features to command, not the data register
constexpr std::uint8_t kAtacbReadBackLength = 8;

// Sunplus
constexpr std::uint8_t kSunplusOpcode = 0xF8;
constexpr std::uint8_t kSunplusPassThrough = 0x22;
constexpr std::uint8_t kSunplusPresetHigh = 0x23;
constexpr std::uint8_t kSunplusReadRegisters = 0x21;
constexpr std::uint8_t kSunplusNoData = 0x00;
constexpr std::uint8_t kSunplusDataIn = 0x10;
constexpr std::uint8_t kSunplusDataOut = 0x11;
constexpr std::uint8_t kSunplusReadBackLength = 8;

// Prolific
constexpr std::uint8_t kProlificOpcode = 0xD8;
constexpr std::uint8_t kProlificRegistersOpcode = 0xD7;
constexpr std::uint8_t kProlificReadOrNoData = 0x15;
constexpr std::uint8_t kProlificWrite = 0x05;
constexpr std::uint8_t kProlificReadBackLength = 16;

// Where each register sits in a read-back answer.
struct ReadBackLayout {
  BridgeFamily family;
  std::size_t length;
  std::size_t error, count, lbaLow, lbaMid, lbaHigh, device, status;
};
// Cypress and Sunplus return the registers side by side with status last. Prolific puts status
// first and spaces the registers from LBA low on two bytes apart. JMicron has no row because its
// status comes back as data.
constexpr ReadBackLayout kReadBackLayouts[] = {
    {BridgeFamily::Cypress, kAtacbReadBackLength, 1, 2, 3, 4, 5, 6, 7},
    {BridgeFamily::Sunplus, kSunplusReadBackLength, 1, 2, 3, 4, 5, 6, 7},
    {BridgeFamily::Prolific, kProlificReadBackLength, 1, 2, 4, 6, 8, 10, 0},
};

ScsiDirection DirectionOf(AtaProtocol protocol) {
  if (MovesDataIn(protocol)) return ScsiDirection::In;
  if (MovesDataOut(protocol)) return ScsiDirection::Out;
  return ScsiDirection::None;
}

// True when dropping the high halves of a 48-bit command loses nothing. The sector count is
// checked too, since 256 sectors would leave 0 in its low byte.
bool HighBytesZero(const AtaCommand& command) {
  return command.high == AtaHighBytes{} && (command.sectors >> 8) == 0;
}

bool IsSmartStatus(const AtaCommand& command) {
  return command.registers.command == kAtaSmart && command.registers.features == kSmartReturnStatus;
}

// Replaces the caller's drive selection with the bridge's. Device 0xE0 keeps 0x40 after the mask,
// and selecting the slave makes it 0xF0.
std::uint8_t DeviceFor(const AtaCommand& command, std::uint8_t select) {
  return static_cast<std::uint8_t>((command.registers.device & ~kDeviceSelectBits) | select);
}

// Keeps the low 16 bits, high byte first: 512 is stored as 0x02, 0x00.
void PutBigEndian16(ScsiCommand& block, std::size_t at, std::uint32_t value) {
  block.cdb[at] = static_cast<std::uint8_t>(value >> 8);
  block.cdb[at + 1] = static_cast<std::uint8_t>(value);
}

// Expects BuildTunnelPlan's checks: the port must be set, since it is dereferenced here, and
// registers may be wanted just for SMART status. The block has one byte per register, so extended
// commands fit when their high bytes are zero.
TunnelPlan JmicronPlan(const AtaCommand& ata, const BridgeType& type, std::uint32_t length, ScsiDirection direction) {
  TunnelPlan plan;
  ScsiCommand& block = plan.command;
  block.cdbLength = type.jmicronCheckWord ? 14 : 12;
  if (IsSmartStatus(ata)) {
    // The bridge reads the status itself and hands it back as one byte of data.
    plan.statusAsData = true;
    // Must come before the block is filled, because the direction byte and the length field below
    // are made from these two values.
    direction = ScsiDirection::In;
    length = 1;
  }
  block.direction = direction;
  block.length = length;
  block.cdb[0] = kJmicronOpcode;
  block.cdb[1] = direction == ScsiDirection::Out ? kJmicronWrite : kJmicronReadOrNoData;
  PutBigEndian16(block, 3, length);
  // The count byte follows the ATA protocol and not `direction`, which SMART status has just
  // turned to In. That command moves no ATA data, so its count register is the one to send.
  block.cdb[5] = ata.registers.features;
  block.cdb[6] = MovesDataIn(ata.protocol) || MovesDataOut(ata.protocol) ? static_cast<std::uint8_t>(ata.sectors)
                                                                          : ata.registers.count;
  block.cdb[7] = ata.registers.lbaLow;
  block.cdb[8] = ata.registers.lbaMid;
  block.cdb[9] = ata.registers.lbaHigh;
  // The bridge's port is chosen through the DEV bit: port 1 is addressed as the slave, port 0 as
  // the master.
  block.cdb[10] = DeviceFor(ata, *type.jmicronPort == 1 ? kSlaveDevice : kMasterDevice);
  block.cdb[11] = ata.registers.command;
  if (type.jmicronCheckWord) {
    block.cdb[12] = kCheckWord[0];
    block.cdb[13] = kCheckWord[1];
  }
  return plan;
}

// Lays out the ATACB block that CypressPlan sends for the command and reuses for the read-back.
// The opcode is the type's signature, so a bridge set to another code still gets the same layout.
ScsiCommand CypressBlock(const AtaCommand& ata, const BridgeType& type, std::uint32_t length, ScsiDirection direction) {
  ScsiCommand block;
  block.cdbLength = 16;
  block.direction = direction;
  block.length = length;
  block.cdb[0] = type.cypressSignature;
  block.cdb[1] = kAtacbSubcommand;
  const std::uint8_t command = ata.registers.command;
  block.cdb[2] = command == kAtaIdentifyDevice ? kAtacbIdentifyPacket : 0;
  block.cdb[3] = kAtacbRegisterMask;
  block.cdb[4] = 1;  // transfers count in 512-byte blocks
  block.cdb[6] = ata.registers.features;
  // For a command without data the count register is an ordinary parameter and goes out as given.
  // Otherwise it is the number of sectors.
  block.cdb[7] = direction == ScsiDirection::None ? ata.registers.count : static_cast<std::uint8_t>(ata.sectors);
  block.cdb[8] = ata.registers.lbaLow;
  block.cdb[9] = ata.registers.lbaMid;
  block.cdb[10] = ata.registers.lbaHigh;
  // Unlike the other families, the device register is passed on as the caller set it, DEV bit
  // included.
  block.cdb[11] = ata.registers.device;
  block.cdb[12] = command;
  return block;
}

TunnelPlan CypressPlan(const AtaCommand& ata, const BridgeType& type, std::uint32_t length, ScsiDirection direction) {
  TunnelPlan plan;
  plan.command = CypressBlock(ata, type, length, direction);
  if (ata.wantsRegisters) {
    // The same block with the read-taskfile bit asks for the registers the command left.
    ScsiCommand readBack = plan.command;
    // Assigned rather than combined, so the IDENTIFY flag of the first block does not carry over.
    readBack.cdb[2] = kAtacbReadTaskFile;
    readBack.direction = ScsiDirection::In;
    readBack.length = kAtacbReadBackLength;
    plan.readBack = readBack;
  }
  return plan;
}

// Makes up to three blocks: a preset with the high register bytes when the command is extended,
// the command with the low bytes, and a read-back when registers are wanted. The preset has to
// reach the bridge before the command it completes.
TunnelPlan SunplusPlan(const AtaCommand& ata, std::uint32_t length, ScsiDirection direction) {
  TunnelPlan plan;
  if (ata.extended) {
    ScsiCommand preset;
    preset.cdbLength = 12;
    preset.cdb[0] = kSunplusOpcode;
    preset.cdb[2] = kSunplusPresetHigh;
    preset.cdb[5] = ata.high.features;
    preset.cdb[6] = static_cast<std::uint8_t>(ata.sectors >> 8);
    // Without data `sectors` is 0, so the high count byte must come from the register the caller
    // filled.
    if (direction == ScsiDirection::None) preset.cdb[6] = ata.high.count;
    preset.cdb[7] = ata.high.lbaLow;
    preset.cdb[8] = ata.high.lbaMid;
    preset.cdb[9] = ata.high.lbaHigh;
    plan.preset = preset;
  }
  ScsiCommand& block = plan.command;
  block.cdbLength = 12;
  block.direction = direction;
  block.length = length;
  block.cdb[0] = kSunplusOpcode;
  block.cdb[2] = kSunplusPassThrough;
  block.cdb[3] = direction == ScsiDirection::In    ? kSunplusDataIn
                 : direction == ScsiDirection::Out ? kSunplusDataOut
                                                   : kSunplusNoData;
  // The transfer in sectors: 512 / 512 = 1 for a data command, 0 for one without data.
  block.cdb[4] = static_cast<std::uint8_t>(length / kAtaSectorSize);
  block.cdb[5] = ata.registers.features;
  block.cdb[6] = direction == ScsiDirection::None ? ata.registers.count : static_cast<std::uint8_t>(ata.sectors);
  block.cdb[7] = ata.registers.lbaLow;
  block.cdb[8] = ata.registers.lbaMid;
  block.cdb[9] = ata.registers.lbaHigh;
  block.cdb[10] = DeviceFor(ata, kMasterDevice);
  block.cdb[11] = ata.registers.command;
  if (ata.wantsRegisters) {
    ScsiCommand readBack;
    readBack.cdbLength = 12;
    readBack.cdb[0] = kSunplusOpcode;
    readBack.cdb[2] = kSunplusReadRegisters;
    readBack.direction = ScsiDirection::In;
    readBack.length = kSunplusReadBackLength;
    plan.readBack = readBack;
  }
  return plan;
}

// Fits the whole command in 16 bytes with a single byte per register, which is why BuildTunnelPlan
// admits extended commands here just when their high bytes are zero.
TunnelPlan ProlificPlan(const AtaCommand& ata, std::uint32_t length, ScsiDirection direction) {
  TunnelPlan plan;
  ScsiCommand& block = plan.command;
  block.cdbLength = 16;
  block.direction = direction;
  block.length = length;
  block.cdb[0] = kProlificOpcode;
  block.cdb[1] = direction == ScsiDirection::Out ? kProlificWrite : kProlificReadOrNoData;
  block.cdb[3] = ata.registers.features;
  block.cdb[4] = kCheckWord[0];
  block.cdb[5] = kCheckWord[1];
  // The length is stored as 32 bits, high byte first: 512 becomes 00 00 02 00.
  block.cdb[6] = static_cast<std::uint8_t>(length >> 24);
  block.cdb[7] = static_cast<std::uint8_t>(length >> 16);
  block.cdb[8] = static_cast<std::uint8_t>(length >> 8);
  block.cdb[9] = static_cast<std::uint8_t>(length);
  block.cdb[10] = direction == ScsiDirection::None ? ata.registers.count : static_cast<std::uint8_t>(ata.sectors);
  block.cdb[11] = ata.registers.lbaLow;
  block.cdb[12] = ata.registers.lbaMid;
  block.cdb[13] = ata.registers.lbaHigh;
  block.cdb[14] = DeviceFor(ata, kMasterDevice);
  block.cdb[15] = ata.registers.command;
  if (ata.wantsRegisters) {
    // Built afresh under an opcode of its own, but the check word goes in the same two places as
    // in the command block.
    ScsiCommand readBack;
    readBack.cdbLength = 16;
    readBack.cdb[0] = kProlificRegistersOpcode;
    readBack.cdb[4] = kCheckWord[0];
    readBack.cdb[5] = kCheckWord[1];
    readBack.direction = ScsiDirection::In;
    readBack.length = kProlificReadBackLength;
    plan.readBack = readBack;
  }
  return plan;
}

}  // namespace

// Gives nothing when the bridge cannot carry the command as asked, and does so before any block is
// built. The family builders repeat none of these checks, so they should be reached through here
// alone.
std::optional<TunnelPlan> BuildTunnelPlan(const AtaCommand& ata, const BridgeType& type) {
  const ScsiDirection direction = DirectionOf(ata.protocol);
  const bool moves = direction != ScsiDirection::None;
  // Every tunnel moves one sector per command by PIO, and data-out brings exactly that sector.
  if (UsesDma(ata.protocol)) return std::nullopt;
  // A command without data must also claim no sectors, so the count cannot disagree with the
  // direction.
  if (moves ? ata.sectors != 1 : ata.sectors != 0) return std::nullopt;
  // Data is allowed for data-out alone, and a leftover buffer on a read or a no-data command is
  // refused.
  if (direction == ScsiDirection::Out ? ata.data.size() != kAtaSectorSize : !ata.data.empty()) return std::nullopt;
  const std::uint32_t length = moves ? static_cast<std::uint32_t>(kAtaSectorSize) : 0;
  switch (type.family) {
    case BridgeFamily::Jmicron:
      // Without the port the bridge may pass the command to no drive, or to the wrong one.
      if (!type.jmicronPort) return std::nullopt;
      // With x the bridge takes 48-bit opcodes, but the block still has no room for the high
      // bytes.
      if (ata.extended && !(type.jmicronExtended && HighBytesZero(ata))) return std::nullopt;
      // The SMART status byte is the one result this bridge returns, so a request for any other
      // registers could not be met.
      if (ata.wantsRegisters && !IsSmartStatus(ata)) return std::nullopt;
      return JmicronPlan(ata, type, length, direction);
    case BridgeFamily::Cypress:
      if (ata.extended) return std::nullopt;
      return CypressPlan(ata, type, length, direction);
    case BridgeFamily::Sunplus:
      // Needs no test of the high bytes, since the preset block carries them.
      return SunplusPlan(ata, length, direction);
    case BridgeFamily::Prolific:
      if (ata.extended && !HighBytesZero(ata)) return std::nullopt;
      return ProlificPlan(ata, length, direction);
    case BridgeFamily::Sat:
    case BridgeFamily::None:
      break;
  }
  return std::nullopt;
}

// Picks the registers out of an answer by the family's layout. A short answer or a family without
// a layout gives nothing; bytes past the layout's length are ignored.
std::optional<AtaRegisters> RegistersFromReadBack(BridgeFamily family, std::span<const std::uint8_t> answer) {
  for (const ReadBackLayout& layout : kReadBackLayouts) {
    if (layout.family != family) continue;
    if (answer.size() < layout.length) return std::nullopt;
    return AtaRegisters{answer[layout.error],  answer[layout.count],  answer[layout.lbaLow], answer[layout.lbaMid],
                        answer[layout.lbaHigh], answer[layout.device], answer[layout.status]};
  }
  return std::nullopt;
}

// Rebuilds the register pair that SMART RETURN STATUS would have left from the one byte the bridge
// sends, which is the LBA high value. The LBA mid value is filled in to match, and the other
// registers keep their defaults. An unknown byte gives nothing, so it counts as neither healthy
// nor failing.
std::optional<AtaRegisters> JmicronStatusFromByte(std::uint8_t answer) {
  AtaRegisters registers;
  if (answer == kSmartSignatureHigh) {
    registers.lbaMid = kSmartSignatureMid;
    registers.lbaHigh = kSmartSignatureHigh;
  } else if (answer == kSmartExceededHigh) {
    registers.lbaMid = kSmartExceededMid;
    registers.lbaHigh = kSmartExceededHigh;
  } else {
    return std::nullopt;
  }
  return registers;
}

// Asks the bridge itself, not a drive, for one byte that shows which ports are occupied. It shares
// the tunnel's opcode, with the register-read code where the ATA command would go, so it can be
// sent while the port is still unknown.
ScsiCommand JmicronPortQuery(const BridgeType& type) {
  ScsiCommand block;
  block.cdbLength = type.jmicronCheckWord ? 14 : 12;
  block.direction = ScsiDirection::In;
  block.length = 1;
  block.cdb[0] = kJmicronOpcode;
  block.cdb[1] = kJmicronReadOrNoData;
  PutBigEndian16(block, 3, 1);
  // The address takes bytes 6 and 7 as 0x72, 0x0F, where a tunnelled command has its count and LBA
  // low.
  PutBigEndian16(block, 6, kJmicronPortStateAddress);
  block.cdb[11] = kJmicronRegisterRead;
  if (type.jmicronCheckWord) {
    block.cdb[12] = kCheckWord[0];
    block.cdb[13] = kCheckWord[1];
  }
  return block;
}

std::optional<std::uint8_t> JmicronPortFromAnswer(std::uint8_t answer) {
  const bool port0 = (answer & kJmicronPort0Present) != 0;
  const bool port1 = (answer & kJmicronPort1Present) != 0;
  // Equal flags mean no drive or two, and neither case names a single port. 0x04 gives port 0 and
  // 0x40 port 1, while 0x44 and 0x00 give nothing.
  if (port0 == port1) return std::nullopt;
  return static_cast<std::uint8_t>(port0 ? 0 : 1);
}

}  // namespace ovix::platform
