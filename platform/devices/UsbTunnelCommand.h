// Turns an ATA command into the SCSI command blocks a USB bridge family's own tunnel takes
// (JMicron, Cypress ATACB, Sunplus, Prolific), and reads the registers those bridges hand back.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "DeviceBackend.h"
#include "UsbBridgeType.h"

namespace ovix::platform {

enum class ScsiDirection : std::uint8_t { None, In, Out };

// One SCSI command block with the data it moves.
struct ScsiCommand {
  std::array<std::uint8_t, 16> cdb{};
  std::size_t cdbLength = 0;
  ScsiDirection direction = ScsiDirection::None;
  std::uint32_t length = 0;  // bytes moved
  bool operator==(const ScsiCommand&) const = default;
};

// The blocks that carry one ATA command through a tunnel, in the order they are sent.
struct TunnelPlan {
  std::optional<ScsiCommand> preset;    // Sunplus: the high bytes of a 48-bit command, set first
  ScsiCommand command;                  // the command, with its data
  std::optional<ScsiCommand> readBack;  // asks the bridge for the registers the command left
  bool statusAsData = false;            // JMicron: SMART RETURN STATUS answers in one data byte
};

// The plan for `command` through `type`'s tunnel; nothing for a command the tunnel cannot say
// (a 48-bit command on a 28-bit tunnel, high bytes JMicron cannot carry, more than one sector,
// DMA, a JMicron port not yet known) or for a type that has no tunnel (sat, none).
std::optional<TunnelPlan> BuildTunnelPlan(const AtaCommand& command, const BridgeType& type);

// The registers in a read-back answer of `family`; nothing when the answer is too short.
std::optional<AtaRegisters> RegistersFromReadBack(BridgeFamily family, std::span<const std::uint8_t> answer);
// The SMART RETURN STATUS a JMicron bridge hands back as its one data byte; nothing for a byte
// that says neither passed nor exceeded.
std::optional<AtaRegisters> JmicronStatusFromByte(std::uint8_t answer);

// Asks a JMicron bridge which of its ports holds a drive (one byte of its memory), and reads the
// answer: the port, or nothing when none or both do.
ScsiCommand JmicronPortQuery(const BridgeType& type);
std::optional<std::uint8_t> JmicronPortFromAnswer(std::uint8_t answer);

}  // namespace ovix::platform
