// Builds ATA PASS-THROUGH (16) command blocks from command descriptors, field by field.
#include "SgAtaCommand.h"


namespace ovix::platform {
namespace {

constexpr std::uint8_t kAtaPassThrough16 = 0x85;

// Byte 1: PROTOCOL in bits 4-1.
constexpr std::uint8_t kProtocolNonData = 3 << 1;
constexpr std::uint8_t kProtocolPioDataIn = 4 << 1;
// Byte 2 flags.
constexpr std::uint8_t kCheckCondition = 0x20;        // CK_COND
constexpr std::uint8_t kTransferFromDevice = 0x08;    // T_DIR
constexpr std::uint8_t kTransferInBlocks = 0x04;      // BYT_BLOK: T_LENGTH counts 512-byte blocks
constexpr std::uint8_t kLengthInSectorCount = 0x02;   // T_LENGTH: the count field holds the length

// The drive is chosen by the device file; the kernel sets the master/slave bit for it.
constexpr std::uint8_t kDeviceSelectBit = 0x10;

enum CdbByte : std::size_t {
  kOperationCode = 0,
  kProtocolByte = 1,
  kTransferFlags = 2,
  kFeatures = 4,     // low byte; byte 3 is the high byte of a 48-bit command
  kSectorCount = 6,  // low byte; byte 5 high
  kLbaLow = 8,
  kLbaMid = 10,
  kLbaHigh = 12,
  kDevice = 13,
  kCommand = 14,
};

constexpr std::uint8_t kExtendProtocol = 0x01;  // byte 1, EXTEND: a 48-bit command
enum HighByte : std::size_t {
  kFeaturesHigh = 3,
  kSectorCountHigh = 5,
  kLbaLowHigh = 7,
  kLbaMidHigh = 9,
  kLbaHighHigh = 11,
};

constexpr std::uint8_t kOneSector = 1;

}  // namespace

std::optional<PassThroughCommand> BuildPassThroughCommand(const AtaCommand& ata) {
  const AtaTaskFile& registers = ata.registers;
  const bool dataIn = ata.transfer == AtaTransfer::DataIn;
  // The reply holds a single sector.
  if (dataIn && ata.sectors != kOneSector) return std::nullopt;

  PassThroughCommand command;
  auto& cdb = command.cdb;
  cdb[kOperationCode] = kAtaPassThrough16;
  if (dataIn) {
    cdb[kProtocolByte] = kProtocolPioDataIn;
    // The transfer length is the count field, in blocks.
    cdb[kTransferFlags] = kTransferFromDevice | kTransferInBlocks | kLengthInSectorCount;
    cdb[kSectorCount] = ata.sectors;
    command.dataInLength = kAtaSectorSize;
  } else {
    cdb[kProtocolByte] = kProtocolNonData;
    cdb[kSectorCount] = registers.count;
  }
  if (ata.wantsRegisters) {
    cdb[kTransferFlags] |= kCheckCondition;
    command.returnsRegisters = true;
  }
  if (ata.extended) {
    cdb[kProtocolByte] |= kExtendProtocol;
    cdb[kFeaturesHigh] = ata.high.features;
    if (!dataIn) cdb[kSectorCountHigh] = ata.high.count;
    cdb[kLbaLowHigh] = ata.high.lbaLow;
    cdb[kLbaMidHigh] = ata.high.lbaMid;
    cdb[kLbaHighHigh] = ata.high.lbaHigh;
  }
  cdb[kFeatures] = registers.features;
  cdb[kLbaLow] = registers.lbaLow;
  cdb[kLbaMid] = registers.lbaMid;
  cdb[kLbaHigh] = registers.lbaHigh;
  cdb[kDevice] = registers.device & static_cast<std::uint8_t>(~kDeviceSelectBit);
  cdb[kCommand] = registers.command;
  return command;
}

}  // namespace ovix::platform
