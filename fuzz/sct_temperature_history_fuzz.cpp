// Fuzzes the SCT temperature history's decoding: the ring unrolled holds exactly its size.
#include <cstddef>
#include <cstdint>
#include <span>

#include "SctTemperatureHistory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto history = ovix::logs::DecodeSctTemperatureHistory(std::span<const std::uint8_t>(data, size));
  if (history.Ok() && history.Value->Samples.size() != static_cast<std::size_t>(history.Value->Size)) __builtin_trap();
  return 0;
}
