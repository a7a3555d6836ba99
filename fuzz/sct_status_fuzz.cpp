// Fuzzes SCT status's decoding.
#include <cstddef>
#include <cstdint>
#include <span>

#include "SctStatus.h"

// Decodes the bytes as an SCT status and, when they are accepted, exercises the state text and
// checks a range.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto status = ovix::logs::DecodeSctStatus(std::span<const std::uint8_t>(data, size));
  if (status.Ok()) {
    ovix::logs::SctDeviceStateText(status.Value->DeviceState);
    // An absent reading passes; -128 traps.
    if (status.Value->Current && (*status.Value->Current < -127 || *status.Value->Current > 127)) __builtin_trap();
  }
  return 0;
}
