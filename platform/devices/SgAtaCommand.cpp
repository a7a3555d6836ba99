// Builds ATA PASS-THROUGH (16) and (12) command blocks from command descriptors, field by field.
#include "SgAtaCommand.h"

namespace ovix::platform {
namespace {

constexpr std::uint8_t kAtaPassThrough16 = 0x85;
constexpr std::uint8_t kAtaPassThrough12 = 0xA1;

// Byte 1: PROTOCOL in bits 4-1.
struct ProtocolCode {
  AtaProtocol protocol;
  std::uint8_t code;
};
constexpr ProtocolCode kProtocolCodes[] = {
    {AtaProtocol::NonData, 3 << 1},    {AtaProtocol::PioDataIn, 4 << 1}, {AtaProtocol::PioDataOut, 5 << 1},
    {AtaProtocol::DmaDataIn, 6 << 1},  {AtaProtocol::DmaDataOut, 6 << 1},
};
constexpr std::uint8_t kExtendProtocol = 0x01;  // byte 1 of the 16-byte block, EXTEND: a 48-bit command

// Byte 2 flags.
constexpr std::uint8_t kCheckCondition = 0x20;        // CK_COND
constexpr std::uint8_t kTransferFromDevice = 0x08;    // T_DIR
constexpr std::uint8_t kTransferInBlocks = 0x04;      // BYT_BLOK: T_LENGTH counts 512-byte blocks
constexpr std::uint8_t kLengthInSectorCount = 0x02;   // T_LENGTH: the count field holds the length

// The drive is chosen by the device file; the kernel sets the master/slave bit for it.
constexpr std::uint8_t kDeviceSelectBit = 0x10;

// Where each register goes in either block; the 12-byte block has no high bytes.
struct CdbLayout {
  std::uint8_t operationCode;
  std::size_t length;
  std::size_t features, count, lbaLow, lbaMid, lbaHigh, device, command;
};
constexpr CdbLayout kLayout16{kAtaPassThrough16, 16, 4, 6, 8, 10, 12, 13, 14};
constexpr CdbLayout kLayout12{kAtaPassThrough12, 12, 3, 4, 5, 6, 7, 8, 9};
constexpr std::size_t kProtocolByte = 1;
constexpr std::size_t kTransferFlags = 2;

// The high bytes of a 48-bit command in the 16-byte block.
enum HighByte : std::size_t {
  kFeaturesHigh = 3,
  kSectorCountHigh = 5,
  kLbaLowHigh = 7,
  kLbaMidHigh = 9,
  kLbaHighHigh = 11,
};

constexpr std::uint16_t kMaxSectors28 = 0xFF;

std::uint8_t ProtocolCodeOf(AtaProtocol protocol) {
  for (const ProtocolCode& entry : kProtocolCodes) {
    if (entry.protocol == protocol) return entry.code;
  }
  return kProtocolCodes[0].code;
}

}  // namespace

std::optional<PassThroughCommand> BuildPassThroughCommand(const AtaCommand& ata, PassThroughSize size) {
  const AtaTaskFile& registers = ata.registers;
  const bool dataIn = MovesDataIn(ata.protocol);
  const bool dataOut = MovesDataOut(ata.protocol);
  const bool moves = dataIn || dataOut;
  const CdbLayout& layout = size == PassThroughSize::Sixteen ? kLayout16 : kLayout12;
  // A 12-byte block has no room for the high bytes; a data command moves at least one sector, as
  // much as its count field can say, and a data-out command brings exactly that much.
  if (ata.extended && size != PassThroughSize::Sixteen) return std::nullopt;
  if (moves && (ata.sectors == 0 || (!ata.extended && ata.sectors > kMaxSectors28))) return std::nullopt;
  if (dataOut && ata.data.size() != std::size_t{ata.sectors} * kAtaSectorSize) return std::nullopt;
  if (!moves && (ata.sectors != 0 || !ata.data.empty())) return std::nullopt;

  PassThroughCommand command;
  command.cdbLength = layout.length;
  auto& cdb = command.cdb;
  cdb[0] = layout.operationCode;
  cdb[kProtocolByte] = ProtocolCodeOf(ata.protocol);
  std::uint8_t count = registers.count;
  if (moves) {
    // The transfer length is the count field, in blocks.
    cdb[kTransferFlags] = kTransferInBlocks | kLengthInSectorCount | (dataIn ? kTransferFromDevice : 0);
    count = static_cast<std::uint8_t>(ata.sectors & 0xFF);
    const std::uint32_t length = std::uint32_t{ata.sectors} * kAtaSectorSize;
    (dataIn ? command.dataInLength : command.dataOutLength) = length;
  }
  if (ata.wantsRegisters) {
    cdb[kTransferFlags] |= kCheckCondition;
    command.returnsRegisters = true;
  }
  if (ata.extended) {
    cdb[kProtocolByte] |= kExtendProtocol;
    cdb[kFeaturesHigh] = ata.high.features;
    cdb[kSectorCountHigh] = moves ? static_cast<std::uint8_t>(ata.sectors >> 8) : ata.high.count;
    cdb[kLbaLowHigh] = ata.high.lbaLow;
    cdb[kLbaMidHigh] = ata.high.lbaMid;
    cdb[kLbaHighHigh] = ata.high.lbaHigh;
  }
  cdb[layout.features] = registers.features;
  cdb[layout.count] = count;
  cdb[layout.lbaLow] = registers.lbaLow;
  cdb[layout.lbaMid] = registers.lbaMid;
  cdb[layout.lbaHigh] = registers.lbaHigh;
  cdb[layout.device] = registers.device & static_cast<std::uint8_t>(~kDeviceSelectBit);
  cdb[layout.command] = registers.command;
  return command;
}

}  // namespace ovix::platform
