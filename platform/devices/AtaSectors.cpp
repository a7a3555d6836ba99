// Checksums and string packing of the ATA sectors the simulated drives serve.
#include "AtaSectors.h"

#include <numeric>

namespace ovix::platform {
namespace {

std::uint8_t SumOfBytes(const std::uint8_t* bytes, std::size_t count) {
  return static_cast<std::uint8_t>(std::accumulate(bytes, bytes + count, 0u));
}

}  // namespace

void SealChecksum(AtaSector& sector) {
  sector.back() = static_cast<std::uint8_t>(0x100 - SumOfBytes(sector.data(), kAtaSectorSize - 1));
}

void SealIdentify(AtaSector& sector) {
  sector[offsetof(AtaIdentifySector, Signature)] = kIdentifySignature;
  SealChecksum(sector);
}

bool ChecksumHolds(const AtaSector& sector) { return SumOfBytes(sector.data(), kAtaSectorSize) == 0; }

void StoreAtaString(char* field, std::size_t fieldLength, std::string_view text) {
  for (std::size_t i = 0; i < fieldLength; ++i) {
    // Within each word the first character sits in the high byte, which is stored second.
    const std::size_t source = i ^ 1u;
    field[i] = source < text.size() ? text[source] : ' ';
  }
}

}  // namespace ovix::platform
