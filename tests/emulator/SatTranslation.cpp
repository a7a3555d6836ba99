// ATA PASS-THROUGH (16) and (12) read field by field into the command descriptor, and the SAT
// answer written back: status, descriptor sense and the ATA Status Return descriptor.
#include "SatTranslation.h"

#include <algorithm>

namespace ovix::emulator {
namespace {

using platform::AtaProtocol;

// Where each register sits in either block; the 12-byte block has no high bytes and no EXTEND.
struct BlockLayout {
  // One row describes one block form, so the decoder reads both through the same code. The members
  // from features to command are byte offsets into the block.
  std::uint8_t operationCode;
  std::size_t length;
  std::size_t features, count, lbaLow, lbaMid, lbaHigh, device, command;
  bool hasHighBytes;
};
// LayoutOf searches this table by operation code; the length is also the least number of bytes a
// block must have.
constexpr BlockLayout kBlockLayouts[] = {
    {kAtaPassThrough16, 16, 4, 6, 8, 10, 12, 13, 14, true},
    {kAtaPassThrough12, 12, 3, 4, 5, 6, 7, 8, 9, false},
};
// The high bytes in the 16-byte block.
constexpr std::size_t kFeaturesHigh = 3, kCountHigh = 5, kLbaLowHigh = 7, kLbaMidHigh = 9, kLbaHighHigh = 11;

constexpr std::size_t kProtocolByte = 1;
// Serves twice: EXTEND in byte 1 of the block, and the same bit in the flags byte of the Status
// Return descriptor.
constexpr std::uint8_t kExtendBit = 0x01;
constexpr std::size_t kFlagsByte = 2;
constexpr std::uint8_t kCheckConditionBit = 0x20;
constexpr std::uint8_t kTransferFromDeviceBit = 0x08;
constexpr std::uint8_t kTransferInBlocksBit = 0x04;
// Of the four values, data commands are accepted with just the two below; 0 is required of
// non-data commands and 3 is refused for both.
constexpr std::uint8_t kTransferLengthMask = 0x03;
constexpr std::uint8_t kLengthInFeatures = 1;
constexpr std::uint8_t kLengthInCount = 2;

constexpr std::size_t kSectorBytes = platform::kAtaSectorSize;

// The PROTOCOL field (bits 4-1 of byte 1); DMA's direction comes from T_DIR.
struct ProtocolField {
  // Where both directions name the same protocol, the code alone fixes the direction, and a
  // contradicting T_DIR is caught later in DecodeAtaPassThrough.
  std::uint8_t code;
  AtaProtocol toDevice;
  AtaProtocol fromDevice;
};
// Only code 6 depends on T_DIR. A code without a row here is refused as not emulated.
constexpr ProtocolField kProtocolFields[] = {
    {3, AtaProtocol::NonData, AtaProtocol::NonData},          {4, AtaProtocol::PioDataIn, AtaProtocol::PioDataIn},
    {5, AtaProtocol::PioDataOut, AtaProtocol::PioDataOut},    {6, AtaProtocol::DmaDataOut, AtaProtocol::DmaDataIn},
    {10, AtaProtocol::DmaDataIn, AtaProtocol::DmaDataIn},     {11, AtaProtocol::DmaDataOut, AtaProtocol::DmaDataOut},
};

// Descriptor sense: response code, key, ASC, ASCQ, then the descriptors from byte 8.
constexpr std::uint8_t kDescriptorSense = 0x72;
// Also the base of the additional length in byte 7, which counts the bytes after this header.
constexpr std::size_t kSenseHeader = 8;
constexpr std::uint8_t kAscqPassThroughInformation = 0x1D;

// The ATA Status Return descriptor: each register's high byte before its low byte.
constexpr std::uint8_t kStatusReturnCode = 0x09;
// Counts the bytes after the descriptor's first two, so the whole descriptor is 14 bytes and the
// status at offset 13 is its last.
constexpr std::uint8_t kStatusReturnLength = 0x0C;
namespace at {
// Offsets from the start of the descriptor, not of the sense data.
constexpr std::size_t kFlags = 2, kError = 3, kCountHigh = 4, kCount = 5, kLbaLowHigh = 6, kLbaLow = 7,
                      kLbaMidHigh = 8, kLbaMid = 9, kLbaHighHigh = 10, kLbaHigh = 11, kDevice = 12, kStatus = 13;
}

// Stands in for a status of 0 in a successful reply.
constexpr std::uint8_t kStatusReady = 0x50;          // DRDY | DSC
constexpr std::uint8_t kStatusAbortedCommand = 0x51;  // DRDY | DSC | ERR

// Returns null for an empty block, an unknown operation code or a block shorter than its form. The
// length check is what lets the decoder index the block without further bounds checks. The pointer
// refers to the static table, so it stays valid.
const BlockLayout* LayoutOf(std::span<const std::uint8_t> cdb) {
  if (cdb.empty()) return nullptr;
  const auto found = std::find_if(std::begin(kBlockLayouts), std::end(kBlockLayouts),
                                  [&](const BlockLayout& layout) { return layout.operationCode == cdb[0]; });
  return found != std::end(kBlockLayouts) && cdb.size() >= found->length ? found : nullptr;
}

// Leaves the third member of Decoded at its default; the decoder sets it to true just for a block
// that is no pass-through at all, so callers can tell the two apart.
Decoded Refused(std::string why) { return Decoded{std::nullopt, std::move(why)}; }

// Builds 8 + 2 + 12 = 22 bytes, with 14 in byte 7 as the length of what follows the header. Used
// for successes that asked for the registers and for failures.
std::vector<std::uint8_t> StatusReturnSense(std::uint8_t key, std::uint8_t asc, std::uint8_t ascq, bool extended,
                                            const platform::AtaRegisters& registers,
                                            const platform::AtaHighBytes& high) {
  std::vector<std::uint8_t> sense(kSenseHeader + 2 + kStatusReturnLength, 0);
  sense[0] = kDescriptorSense;
  sense[1] = key;
  sense[2] = asc;
  sense[3] = ascq;
  sense[7] = static_cast<std::uint8_t>(sense.size() - kSenseHeader);
  std::uint8_t* d = sense.data() + kSenseHeader;
  d[0] = kStatusReturnCode;
  d[1] = kStatusReturnLength;
  d[at::kFlags] = extended ? kExtendBit : 0;
  d[at::kError] = registers.error;
  d[at::kCount] = registers.count;
  d[at::kLbaLow] = registers.lbaLow;
  d[at::kLbaMid] = registers.lbaMid;
  d[at::kLbaHigh] = registers.lbaHigh;
  d[at::kDevice] = registers.device;
  d[at::kStatus] = registers.status;
  // Without EXTEND the high bytes stay zero, whatever the reply holds in them.
  if (extended) {
    d[at::kCountHigh] = high.count;
    d[at::kLbaLowHigh] = high.lbaLow;
    d[at::kLbaMidHigh] = high.lbaMid;
    d[at::kLbaHighHigh] = high.lbaHigh;
  }
  return sense;
}

}  // namespace

// Sense without any descriptor, so the additional length in byte 7 is 0. EncodeSatAnswer uses it
// where there are no registers to report.
ScsiAnswer SenseOnly(std::uint8_t key, std::uint8_t asc, std::uint8_t ascq) {
  ScsiAnswer answer;
  answer.status = kScsiCheckCondition;
  answer.sense = {kDescriptorSense, key, asc, ascq, 0, 0, 0, 0};
  return answer;
}

// Reads the block in stages: form, protocol, registers, then direction and length. The last two
// must agree with the host's request; a mismatch is refused with its reason and never trimmed or
// padded to fit.
Decoded DecodeAtaPassThrough(std::span<const std::uint8_t> cdb, const ScsiRequest& request) {
  const BlockLayout* layout = LayoutOf(cdb);
  if (layout == nullptr) return Decoded{std::nullopt, "not an ATA PASS-THROUGH block", true};
  // Bit 0 of this byte is EXTEND, so it is shifted out: 08h gives code 4, and both 0Ch and 0Dh
  // give code 6.
  const std::uint8_t protocolCode = (cdb[kProtocolByte] >> 1) & 0x0F;
  const auto protocol = std::find_if(std::begin(kProtocolFields), std::end(kProtocolFields),
                                     [&](const ProtocolField& field) { return field.code == protocolCode; });
  if (protocol == std::end(kProtocolFields)) return Refused("protocol " + std::to_string(protocolCode) + " is not emulated");

  const std::uint8_t flags = cdb[kFlagsByte];
  const bool fromDevice = (flags & kTransferFromDeviceBit) != 0;
  TunnelledCommand tunnelled;
  platform::AtaCommand& command = tunnelled.command;
  command.protocol = fromDevice ? protocol->fromDevice : protocol->toDevice;
  // In the 12-byte block bit 0 is ignored, because there are no high bytes to go with it.
  command.extended = layout->hasHighBytes && (cdb[kProtocolByte] & kExtendBit) != 0;
  command.registers = platform::AtaTaskFile{cdb[layout->features], cdb[layout->count],  cdb[layout->lbaLow],
                                            cdb[layout->lbaMid],   cdb[layout->lbaHigh], cdb[layout->device],
                                            cdb[layout->command]};
  if (command.extended) {
    // Without EXTEND these bytes of the 16-byte block are not read.
    command.high = platform::AtaHighBytes{cdb[kFeaturesHigh], cdb[kCountHigh], cdb[kLbaLowHigh], cdb[kLbaMidHigh],
                                          cdb[kLbaHighHigh]};
  }
  tunnelled.checkCondition = (flags & kCheckConditionBit) != 0;
  // The registers asked for here are what EncodeSatAnswer puts into the sense data.
  command.wantsRegisters = tunnelled.checkCondition;

  const bool movesData = platform::MovesDataIn(command.protocol) || platform::MovesDataOut(command.protocol);
  const std::uint8_t lengthField = flags & kTransferLengthMask;
  if (!movesData) {
    // Both the block and the host must say that nothing moves.
    if (lengthField != 0 || request.dataLength != 0) return Refused("a non-data command with a transfer length");
    return Decoded{tunnelled, {}};
  }
  // The direction is stated three times, by T_DIR, the protocol and the host, and all must match.
  if (fromDevice != platform::MovesDataIn(command.protocol) || fromDevice != request.dataIn) {
    return Refused("T_DIR disagrees with the protocol or the host's transfer direction");
  }
  std::uint32_t length = 0;
  if (lengthField == kLengthInCount) {
    // With EXTEND the field is 16 bits: high byte 01h and low byte 10h give 272. A field of 0
    // gives a length of 0, which is refused below.
    length = command.registers.count | (command.extended ? std::uint32_t{command.high.count} << 8 : 0);
  } else if (lengthField == kLengthInFeatures) {
    length = command.registers.features | (command.extended ? std::uint32_t{command.high.features} << 8 : 0);
  } else {
    return Refused("a data command without its length in the features or count field");
  }
  // T_TYPE 0 with BYT_BLOK: 512-byte blocks; the emulated disks have 512-byte logical sectors, so
  // T_TYPE 1 counts the same.
  const bool inBlocks = (flags & kTransferInBlocksBit) != 0;
  // The same field counts blocks or bytes: with 512-byte sectors, 8 means 4096 bytes when BYT_BLOK
  // is set, while one sector needs 512 when it is clear.
  tunnelled.transferBytes = inBlocks ? length * kSectorBytes : length;
  if (tunnelled.transferBytes == 0 || tunnelled.transferBytes % kSectorBytes != 0) {
    return Refused("a transfer of " + std::to_string(tunnelled.transferBytes) + " bytes is not whole sectors");
  }
  if (tunnelled.transferBytes != request.dataLength) {
    return Refused("the block moves " + std::to_string(tunnelled.transferBytes) + " bytes, the host's buffer holds " +
                   std::to_string(request.dataLength));
  }
  // The cast loses nothing: the length came from at most 16 bits, so there are no more than 65535
  // sectors.
  command.sectors = static_cast<std::uint16_t>(tunnelled.transferBytes / kSectorBytes);
  // Copies the host's bytes into the command; for data-in nothing is filled here.
  if (platform::MovesDataOut(command.protocol)) command.data.assign(request.dataOut.begin(), request.dataOut.end());
  return Decoded{tunnelled, {}};
}

// Turns the reply into one of three answers: success, not ready, or aborted for every other error.
// Needs the command as it was sent, for CK_COND, EXTEND and the device register.
ScsiAnswer EncodeSatAnswer(const TunnelledCommand& sent, const platform::AtaReply& reply) {
  ScsiAnswer answer;
  switch (reply.error) {
    case platform::DeviceError::None: {
      // Set before the early return, so the data is delivered with or without CK_COND.
      answer.data = reply.data;
      if (!sent.checkCondition) return answer;
      platform::AtaRegisters registers = reply.registers;
      if (registers.status == 0) registers.status = kStatusReady;
      // CK_COND makes even a success a CHECK CONDITION, since sense data is the way the registers
      // reach the host; the recovered key marks that the command did not fail.
      answer.status = kScsiCheckCondition;
      answer.sense = StatusReturnSense(kSenseKeyRecovered, 0x00, kAscqPassThroughInformation,
                                       sent.command.extended, registers, reply.high);
      return answer;
    }
    case platform::DeviceError::NotReady:
      return SenseOnly(kSenseKeyNotReady, kAscNotReady, 0x02);
    // Registers are returned here whether or not CK_COND was set, and no data is passed on.
    default: {
      platform::AtaRegisters registers = reply.registers;
      // The reply's status is always replaced, so ERR is set for sure; its error register is kept
      // unless it is 0, in which case it becomes an abort.
      registers.status = kStatusAbortedCommand;
      if (registers.error == 0) registers.error = platform::kAtaErrorAbort;
      registers.device = sent.command.registers.device;
      answer.status = kScsiCheckCondition;
      answer.sense = StatusReturnSense(kSenseKeyAborted, 0x00, 0x00, sent.command.extended, registers, reply.high);
      return answer;
    }
  }
}

}  // namespace ovix::emulator
