// Fuzzes the selective self-test log's decoding.
#include <cstddef>
#include <cstdint>
#include <span>

#include "SelectiveSelfTestLog.h"

// Decodes any bytes and traps when an accepted log holds other than five spans; refused input
// passes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto log = ovix::logs::DecodeSelectiveSelfTestLog(std::span<const std::uint8_t>(data, size));
  if (log.Ok() && log.Value->Spans.size() != 5) __builtin_trap();
  return 0;
}
