// SCSI/ATA Translation as a SAT layer does it: ATA PASS-THROUGH (16) and (12) command blocks into
// the project's ATA command descriptor, and the drive's answer back into status and sense.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "DeviceBackend.h"
#include "ScsiExchange.h"

namespace ovix::emulator {

constexpr std::uint8_t kAtaPassThrough16 = 0x85;
constexpr std::uint8_t kAtaPassThrough12 = 0xA1;

// The ATA command a block carries, and how its answer goes back.
struct TunnelledCommand {
  platform::AtaCommand command;
  bool checkCondition = false;  // CK_COND: registers back in the sense even when all went well
  std::uint32_t transferBytes = 0;
};

// The command an ATA PASS-THROUGH block carries, or why it cannot be carried (an unknown
// protocol, a transfer length the block and the host's buffer do not agree on).
struct Decoded {
  std::optional<TunnelledCommand> command;
  std::string refusal;
  bool unknownOperation = false;  // the refusal is of the operation code itself
};
Decoded DecodeAtaPassThrough(std::span<const std::uint8_t> cdb, const ScsiRequest& request);

// The answer SAT gives: GOOD without sense when CK_COND is clear and the command went well;
// otherwise CHECK CONDITION with descriptor sense (72h) holding the ATA Status Return descriptor
// (09h), key RECOVERED ERROR with ASC/ASCQ 00h/1Dh on success and ABORTED COMMAND when the drive
// aborted. A drive that did not answer comes back NOT READY.
ScsiAnswer EncodeSatAnswer(const TunnelledCommand& sent, const platform::AtaReply& reply);

}  // namespace ovix::emulator
