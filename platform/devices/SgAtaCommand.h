// Turns an ATA command into the SCSI ATA PASS-THROUGH (16) command block that carries
// it through the kernel's SCSI/ATA translation.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "DeviceBackend.h"

namespace ovix::platform {

constexpr std::size_t kAtaPassThroughCdbLength = 16;

struct PassThroughCommand {
  std::array<std::uint8_t, kAtaPassThroughCdbLength> cdb{};
  std::uint32_t dataInLength = 0;  // bytes the drive sends back; 0 for a command without data
  bool returnsRegisters = false;   // CK_COND: the translation reports the registers in the sense data
};

// The command block for one command, or nothing for a read of other than one sector (the reply
// holds one). It sends whatever the descriptor says: the drive set decides which commands go out.
std::optional<PassThroughCommand> BuildPassThroughCommand(const AtaCommand& command);

}  // namespace ovix::platform
