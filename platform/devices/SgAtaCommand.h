// Turns an ATA command into the SCSI ATA PASS-THROUGH (16) or (12) command block that carries it
// through the kernel's SCSI/ATA translation.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "DeviceBackend.h"

namespace ovix::platform {

constexpr std::size_t kAtaPassThroughCdbLength = 16;

// PASS-THROUGH (16) carries every command; (12), which some USB bridges take alone, 28-bit ones.
enum class PassThroughSize : std::uint8_t { Sixteen, Twelve };

struct PassThroughCommand {
  std::array<std::uint8_t, kAtaPassThroughCdbLength> cdb{};
  std::size_t cdbLength = kAtaPassThroughCdbLength;  // 16 or 12: the bytes of `cdb` that are sent
  std::uint32_t dataInLength = 0;   // bytes the drive sends back
  std::uint32_t dataOutLength = 0;  // bytes sent to the drive (the descriptor's data)
  bool returnsRegisters = false;    // CK_COND: the translation reports the registers in the sense data
};

// The command block for one command, or nothing for one the block cannot say: a 48-bit command
// in 12 bytes, a data command of no sectors or of more than its count field holds, data-out
// whose data is not its sectors' length. It sends whatever the descriptor says: the drive set
// decides which commands go out.
std::optional<PassThroughCommand> BuildPassThroughCommand(const AtaCommand& command,
                                                          PassThroughSize size = PassThroughSize::Sixteen);

}  // namespace ovix::platform
