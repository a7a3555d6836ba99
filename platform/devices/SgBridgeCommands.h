// Carries ATA commands to a disk through SG_IO: as ATA PASS-THROUGH (16) or (12), or through a
// USB bridge's own tunnel; and the safe probe of a bridge the drive database does not know.
#pragma once

#include <optional>
#include <string>

#include "DeviceBackend.h"
#include "SgAtaCommand.h"
#include "SgScsiCall.h"
#include "UsbBridgeType.h"

namespace ovix::platform {

AtaReply ExecuteThroughSat(const SgIoCall& sgIo, int fd, const AtaCommand& command, PassThroughSize size);
// Through `type`'s tunnel (jmicron, cypress, sunplus, prolific); InvalidFunction with a refusal
// for a command the tunnel cannot say.
AtaReply ExecuteThroughTunnel(const SgIoCall& sgIo, int fd, const AtaCommand& command, const BridgeType& type);
// Through whatever `type` is: SAT, a tunnel, or nothing at all (none).
AtaReply ExecuteThroughBridge(const SgIoCall& sgIo, int fd, const AtaCommand& command, const BridgeType& type);

// What a probe learnt: the type the bridge takes ("sat", "sat,12", "none"), or nothing when the
// answers settle nothing (the disk not ready, the call failed) and the probe must be asked again.
// It sends IDENTIFY DEVICE through ATA PASS-THROUGH (16), then (12), and never a vendor tunnel.
std::optional<std::string> ProbeBridge(const SgIoCall& sgIo, int fd);

// Asks a JMicron bridge which port holds the drive; nothing when none or both do.
std::optional<std::uint8_t> AskJmicronPort(const SgIoCall& sgIo, int fd, const BridgeType& type);

}  // namespace ovix::platform
