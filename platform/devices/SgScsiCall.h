// Sends one SCSI command block through SG_IO and hands back what the kernel reported, for the
// ATA PASS-THROUGH blocks and the USB bridges' own tunnels alike.
#pragma once

#include <scsi/sg.h>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "DeviceBackend.h"
#include "SgCompletion.h"
#include "UsbTunnelCommand.h"

namespace ovix::platform {

// Issues one SG_IO on an open device; returns 0, or the errno of the failed call.
using SgIoCall = std::function<int(int fd, sg_io_hdr_t& request)>;

struct ScsiResult {
  int callError = 0;  // the errno of a failed ioctl; the rest is then meaningless
  std::uint8_t status = 0;
  std::uint16_t hostStatus = 0;
  std::uint16_t driverStatus = 0;
  std::vector<std::uint8_t> sense;
  std::vector<std::uint8_t> data;  // what a data-in block read (its full length; a short transfer leaves zeros)

  SgCompletion Completion() const { return {status, hostStatus, driverStatus, sense}; }
};

ScsiResult SendScsi(const SgIoCall& sgIo, int fd, const ScsiCommand& command, std::span<const std::uint8_t> dataOut);

// What a tunnel's block came to, from its SCSI status and sense key alone (tunnels hand back no
// ATA status descriptor).
DeviceError TunnelOutcome(const ScsiResult& result);

}  // namespace ovix::platform
