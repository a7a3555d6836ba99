// Builds ATA PASS-THROUGH (16) command blocks from a command's task-file registers.
#include "SgAtaCommand.h"

#include <algorithm>
#include <iterator>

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

struct RequestForm {
  AtaRequest request;
  bool readsSector;
  bool returnsRegisters;
  // A log read names its sector count; the other reads leave the field unused and transfer one sector.
  bool countFromRequest;
};

constexpr RequestForm kRequestForms[] = {
    {AtaRequest::Identify, true, false, false},
    {AtaRequest::SmartReadData, true, false, false},
    {AtaRequest::SmartReadThresholds, true, false, false},
    {AtaRequest::SmartReadLog, true, false, true},
    {AtaRequest::SmartEnable, false, false, false},
    {AtaRequest::SmartExecuteOffline, false, false, false},
    // On AHCI a data-in command with CK_COND comes back as a failure although its data is good, so
    // only the status command, which returns nothing but registers, asks for them.
    {AtaRequest::SmartStatus, false, true, false},
};

constexpr std::uint8_t kOneSector = 1;

}  // namespace

std::optional<PassThroughCommand> BuildPassThroughCommand(const AtaCommand& ata) {
  const AtaTaskFile& registers = ata.registers;
  const auto form = std::find_if(std::begin(kRequestForms), std::end(kRequestForms),
                                 [&](const RequestForm& f) { return f.request == ata.request; });
  if (form == std::end(kRequestForms)) return std::nullopt;
  // The result record holds a single sector.
  if (form->countFromRequest && registers.count != kOneSector) return std::nullopt;

  PassThroughCommand command;
  auto& cdb = command.cdb;
  cdb[kOperationCode] = kAtaPassThrough16;
  if (form->readsSector) {
    cdb[kProtocolByte] = kProtocolPioDataIn;
    cdb[kTransferFlags] = kTransferFromDevice | kTransferInBlocks | kLengthInSectorCount;
    cdb[kSectorCount] = kOneSector;
    command.dataInLength = kAtaSectorSize;
  } else {
    cdb[kProtocolByte] = kProtocolNonData;
    cdb[kSectorCount] = registers.count;
  }
  if (form->returnsRegisters) {
    cdb[kTransferFlags] |= kCheckCondition;
    command.returnsRegisters = true;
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
