// The admin commands a simulated NVMe controller serves, and the ones its profile makes fail.
#include "SimulatedNvme.h"

#include <string>

namespace ovix::platform {
namespace {

constexpr std::uint16_t kInvalidFieldInCommand = 0x0002;  // generic command status

std::string TrimmedText(const char* field, std::size_t length) {
  std::string text(field, length);
  const std::size_t end = text.find_last_not_of(std::string(" \0", 2));
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

}  // namespace

NvmeControllerInfo SimulatedNvme::Info() const {
  const auto identify = NvmeRecordFrom<NvmeIdentifyControllerRecord>(image_.identify);
  return {"", TrimmedText(identify.Model, sizeof identify.Model), TrimmedText(identify.Serial, sizeof identify.Serial),
          TrimmedText(identify.Firmware, sizeof identify.Firmware)};
}

NvmeReply SimulatedNvme::Serve(NvmeAdminRequest request) const {
  const bool identify = request == NvmeAdminRequest::IdentifyController;
  if (image_.Fails(identify ? NvmeProfileRequest::Identify : NvmeProfileRequest::HealthLog)) {
    return NvmeReply{DeviceError::DriveAborted, kInvalidFieldInCommand, {}};
  }
  NvmeReply reply;
  if (identify) {
    reply.data.assign(image_.identify.begin(), image_.identify.end());
  } else {
    reply.data.assign(image_.healthLog.begin(), image_.healthLog.end());
  }
  return reply;
}

}  // namespace ovix::platform
