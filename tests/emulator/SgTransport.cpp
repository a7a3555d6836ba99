// Copies an SG_IO v3 request to the emulated disk and its answer back, as the sg driver does.
#include "SgTransport.h"

#include <cerrno>
#include <cstring>
#include <span>

namespace ovix::emulator {
namespace {

// Checks a caller's header, wraps its buffers in a ScsiRequest without copying them, hands that to
// the disk once and writes the answer into the same header. All checks come before Handle, so a
// rejected request neither reaches the disk nor changes the header. Once the disk has answered,
// the result is 0 even for a failed command; the failure travels in the status, sense and info
// fields.
constexpr int kV3Interface = 'S';
constexpr std::size_t kMaxCdbLength = 16;
constexpr unsigned short kDriverSense = 0x08;  // DRIVER_SENSE: the sense buffer was written

}  // namespace

int CarryOutSgIo(EmulatedDisk& disk, sg_io_hdr_t& header) {
  if (header.interface_id != kV3Interface) return ENOSYS;
  if (header.cmd_len == 0 || header.cmd_len > kMaxCdbLength || header.cmdp == nullptr) return EINVAL;
  // Scatter-gather lists are not emulated: every caller here sends one buffer.
  if (header.iovec_count != 0) return EINVAL;
  const bool dataIn = header.dxfer_direction == SG_DXFER_FROM_DEV;
  const bool dataOut = header.dxfer_direction == SG_DXFER_TO_DEV;
  if ((dataIn || dataOut) && header.dxfer_len > 0 && header.dxferp == nullptr) return EFAULT;

  ScsiRequest request;
  request.cdb = std::span<const std::uint8_t>(header.cmdp, header.cmd_len);
  request.dataIn = dataIn;
  request.dataLength = (dataIn || dataOut) ? header.dxfer_len : 0;
  if (dataOut) request.dataOut = std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(header.dxferp), header.dxfer_len);

  const ScsiAnswer answer = disk.Handle(request);

  header.status = answer.status;
  // The older form of the status, shifted right by one: CHECK CONDITION 02h becomes 01h.
  header.masked_status = static_cast<unsigned char>(answer.status >> 1);
  header.msg_status = 0;
  header.host_status = 0;
  header.driver_status = 0;
  header.sb_len_wr = 0;
  // Starts as if nothing was transferred, then shrinks by what came back: 36 bytes into a 96-byte
  // buffer leave 60.
  header.resid = static_cast<int>(request.dataLength);
  header.duration = 0;
  header.info = 0;
  if (dataIn && !answer.data.empty()) {
    std::memcpy(header.dxferp, answer.data.data(), answer.data.size());
    header.resid = static_cast<int>(request.dataLength - answer.data.size());
  } else if (dataOut) {
    header.resid = 0;
  }
  if (!answer.sense.empty()) {
    // Sense is cut to the caller's buffer, and sb_len_wr reports the bytes really written, 0
    // without a buffer.
    const std::size_t length = std::min<std::size_t>(answer.sense.size(), header.mx_sb_len);
    if (length > 0 && header.sbp != nullptr) std::memcpy(header.sbp, answer.sense.data(), length);
    header.sb_len_wr = static_cast<unsigned char>(header.sbp != nullptr ? length : 0);
    header.driver_status = kDriverSense;
  }
  if (answer.status != kScsiGood) header.info |= SG_INFO_CHECK;
  return 0;
}

}  // namespace ovix::emulator
