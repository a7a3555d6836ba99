// Fuzzes the log directory's decoding on either route and the page bounds it feeds.
#include <cstddef>
#include <cstdint>
#include <span>

#include "LogDirectory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  for (const bool generalPurpose : {false, true}) {
    const auto directory = ovix::logs::DecodeLogDirectory(bytes, generalPurpose);
    if (!directory.Ok()) continue;
    for (int address = 0; address < 256; ++address) {
      const std::uint16_t pages = directory.Value->PagesOf(static_cast<std::uint8_t>(address));
      // A count the bound lets through is never more than a read takes.
      if (!ovix::logs::ListedPagesRefusal(static_cast<std::uint8_t>(address), pages) &&
          pages > ovix::logs::MostPagesOf(static_cast<std::uint8_t>(address)) && address != 0) {
        __builtin_trap();
      }
    }
  }
  return 0;
}
