// The JMicron tunnel as its bridges take it: port 0 only, no register read-back, no 48-bit high bytes.
#include "JmicronBridge.h"

namespace ovix::emulator {
namespace {

// Unpacks the tunnel's block into an AtaCommand and turns the drive's reply into plain status and
// data. Decoding and encoding must agree on which command is the status check, so both ask
// IsStatus: one requests the registers, the other folds them into a byte.
constexpr std::uint8_t kOpcode = 0xDF;
constexpr std::uint8_t kSmart = 0xB0;
constexpr std::uint8_t kReturnStatus = 0xDA;
constexpr std::uint8_t kPassed = 0xC2;
constexpr std::uint8_t kExceeded = 0x2C;
constexpr std::uint32_t kSector = 512;

bool IsStatus(const platform::AtaTaskFile& registers) {
  return registers.command == kSmart && registers.features == kReturnStatus;
}

}  // namespace

Decoded DecodeJmicron(std::span<const std::uint8_t> cdb, const ScsiRequest& request) {
  if (cdb.size() < 12 || cdb[0] != kOpcode) return Decoded{std::nullopt, "not a JMicron block", true};
  TunnelledCommand tunnelled;
  platform::AtaCommand& command = tunnelled.command;
  command.registers = platform::AtaTaskFile{cdb[5], cdb[6], cdb[7], cdb[8], cdb[9], cdb[10], cdb[11]};
  // High byte first: 02h 00h is 512.
  const std::uint32_t length = (std::uint32_t{cdb[3]} << 8) | cdb[4];
  // The port bit lies in a byte that is also passed on as a register: A0h goes through, B0h is
  // refused.
  if ((cdb[10] & 0x10) != 0) return Decoded{std::nullopt, "port 1 holds no drive", false};
  if (length != request.dataLength) return Decoded{std::nullopt, "length disagrees with the host's buffer", false};
  tunnelled.transferBytes = length;
  // Must come before the sector check, which would refuse the status command's length of 1.
  if (IsStatus(command.registers)) {
    if (length != 1 || !request.dataIn) return Decoded{std::nullopt, "the status is one byte in", false};
    command.wantsRegisters = true;
    return Decoded{tunnelled, {}};
  }
  if (length == 0) return Decoded{tunnelled, {}};
  if (length != kSector) return Decoded{std::nullopt, "one sector per command", false};
  command.sectors = 1;
  command.protocol = request.dataIn ? platform::AtaProtocol::PioDataIn : platform::AtaProtocol::PioDataOut;
  if (!request.dataIn) command.data.assign(request.dataOut.begin(), request.dataOut.end());
  return Decoded{tunnelled, {}};
}

ScsiAnswer EncodeJmicronAnswer(const TunnelledCommand& sent, const platform::AtaReply& reply) {
  ScsiAnswer answer;
  // Every error becomes ABORTED COMMAND, without registers in the sense.
  if (reply.error != platform::DeviceError::None) return SenseOnly(kSenseKeyAborted, 0x00);
  if (IsStatus(sent.command.registers)) {
    // Only 2Ch counts as exceeded; any other value is answered as C2h.
    answer.data = {reply.registers.lbaHigh == kExceeded ? kExceeded : kPassed};
    return answer;
  }
  answer.data = reply.data;
  return answer;
}

}  // namespace ovix::emulator
