// One SG_IO call for any command block, and what a tunnel's answer means.
#include "SgScsiCall.h"

#include <algorithm>
#include <array>

#include "SgDriveBackend.h"
#include "SgSense.h"

namespace ovix::platform {
namespace {

// Must stay at or below 255, because mx_sb_len is a single byte.
constexpr std::size_t kSenseCapacity = 64;
constexpr std::uint8_t kScsiGood = 0x00;
constexpr std::uint8_t kScsiCheckCondition = 0x02;
// Keeps the low four bits: a driver status of 0x28 is judged as 0x08, sense written, and so passes
// as no failure.
constexpr std::uint16_t kDriverByteMask = 0x0F;
constexpr std::uint16_t kDriverSense = 0x08;
constexpr std::uint8_t kSenseMediumError = 0x3;

struct TunnelKey {
  std::uint8_t senseKey;
  DeviceError error;
};
// A bridge that does not know the block refuses it as an illegal request; the drive's own refusal
// comes back as an aborted command, or as a medium error from Sunplus bridges.
constexpr TunnelKey kTunnelKeys[] = {
    {kSenseNoSense, DeviceError::None},           {kSenseRecoveredError, DeviceError::None},
    {kSenseNotReady, DeviceError::NotReady},      {kSenseMediumError, DeviceError::DriveAborted},
    {kSenseIllegalRequest, DeviceError::InvalidFunction}, {kSenseAbortedCommand, DeviceError::DriveAborted},
};

}  // namespace

// Every buffer the request points to lives in this call, so `sgIo` must be done with them when it
// returns. `dataOut` is sent only when the direction is Out.
ScsiResult SendScsi(const SgIoCall& sgIo, int fd, const ScsiCommand& command, std::span<const std::uint8_t> dataOut) {
  ScsiResult result;
  std::array<std::uint8_t, kSenseCapacity> sense{};
  std::array<std::uint8_t, 16> cdb = command.cdb;
  std::vector<std::uint8_t> outgoing(dataOut.begin(), dataOut.end());  // SG_IO takes a mutable pointer
  // Sized before its address goes into the request; resizing it later would leave dxferp dangling.
  if (command.direction == ScsiDirection::In) result.data.assign(command.length, 0);

  sg_io_hdr_t io{};
  io.interface_id = 'S';
  io.cmd_len = static_cast<unsigned char>(command.cdbLength);
  io.cmdp = cdb.data();
  io.mx_sb_len = static_cast<unsigned char>(sense.size());
  io.sbp = sense.data();
  io.timeout = kSgRequestTimeoutMs;
  switch (command.direction) {
    case ScsiDirection::In:
      io.dxfer_direction = SG_DXFER_FROM_DEV;
      io.dxfer_len = command.length;
      io.dxferp = result.data.data();
      break;
    case ScsiDirection::Out:
      io.dxfer_direction = SG_DXFER_TO_DEV;
      // The length comes from `dataOut`, not from command.length, so the kernel cannot read past
      // the copied bytes.
      io.dxfer_len = static_cast<unsigned>(outgoing.size());
      io.dxferp = outgoing.data();
      break;
    case ScsiDirection::None:
      io.dxfer_direction = SG_DXFER_NONE;
      break;
  }
  result.callError = sgIo(fd, io);
  // The status fields keep their zero defaults here and would read as a good completion, so
  // callers must look at callError first.
  if (result.callError != 0) return result;
  result.status = io.status;
  result.hostStatus = io.host_status;
  result.driverStatus = io.driver_status;
  // Clamped so that the copy stays within the local buffer whatever length is reported.
  const std::size_t senseLength = std::min<std::size_t>(io.sb_len_wr, sense.size());
  result.sense.assign(sense.begin(), sense.begin() + static_cast<std::ptrdiff_t>(senseLength));
  return result;
}

// The checks run from the outside in: the call, the transport, the SCSI status, then the sense
// key. A timed-out request can still carry status 0, so host and driver status must be judged
// before it.
DeviceError TunnelOutcome(const ScsiResult& result) {
  if (result.callError != 0) return ErrorFromErrno(result.callError);
  const std::uint16_t driverByte = result.driverStatus & kDriverByteMask;
  if (result.hostStatus != 0 || (driverByte != 0 && driverByte != kDriverSense)) return DeviceError::IoDevice;
  if (result.status == kScsiGood) return DeviceError::None;
  if (result.status != kScsiCheckCondition) return DeviceError::IoDevice;
  const SenseData sense = ParseSense(result.sense);
  if (sense.format == SenseFormat::None) return DeviceError::IoDevice;
  for (const TunnelKey& key : kTunnelKeys) {
    if (key.senseKey == sense.senseKey) return key.error;
  }
  // A key outside the table, such as HARDWARE ERROR (4h), counts as an I/O failure rather than as
  // success.
  return DeviceError::IoDevice;
}

}  // namespace ovix::platform
