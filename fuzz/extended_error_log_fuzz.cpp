// Fuzzes the extended comprehensive error log's decoding, both ways of storing the LBA.
#include <cstddef>
#include <cstdint>
#include <span>

#include "ExtendedErrorLog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  for (const bool plainLba : {false, true}) {
    const auto log = ovix::logs::DecodeExtendedErrorLog(bytes, plainLba);
    if (!log.Ok()) continue;
    // Never more entries than the ring holds or the count says, never a command past the five.
    if (log.Value->Entries.size() > std::size_t{log.Value->Pages} * 4 || log.Value->Entries.size() > log.Value->ErrorCount) {
      __builtin_trap();
    }
    for (const auto& entry : log.Value->Entries) {
      if (entry.Commands.size() > 5 || entry.Lba >> 48 != 0) __builtin_trap();
    }
  }
  return 0;
}
