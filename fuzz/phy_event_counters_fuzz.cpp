// Fuzzes the SATA Phy event counters' decoding.
#include <cstddef>
#include <cstdint>
#include <span>

#include "PhyEventCounters.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto log = ovix::logs::DecodePhyEventCounters(std::span<const std::uint8_t>(data, size));
  if (!log.Ok()) return 0;
  // Each counter takes at least four bytes of the 507 between the header and the checksum.
  if (log.Value->Counters.size() > 507 / 4) __builtin_trap();
  for (const auto& counter : log.Value->Counters) {
    if (counter.Id == 0 || counter.Size < 2 || counter.Size > 8) __builtin_trap();
  }
  return 0;
}
