// Checksums and string packing of the ATA sectors the simulated drives serve.
#include "AtaSectors.h"

#include <algorithm>
#include <numeric>

namespace ovix::platform {
namespace {

std::uint8_t SumOfBytes(const std::uint8_t* bytes, std::size_t count) {
  return static_cast<std::uint8_t>(std::accumulate(bytes, bytes + count, 0u));
}

}  // namespace

void SealChecksum(AtaSector& sector) {
  // The last byte brings the sum of the whole sector to zero modulo 256: if the others sum to 3Ch,
  // it becomes C4h. A sum of zero gives 100h, which narrows to 0.
  sector.back() = static_cast<std::uint8_t>(0x100 - SumOfBytes(sector.data(), kAtaSectorSize - 1));
}

void SealIdentify(AtaSector& sector) {
  // The checksum covers the signature, so this store must come before sealing.
  sector[offsetof(AtaIdentifySector, Signature)] = kIdentifySignature;
  SealChecksum(sector);
}

bool ChecksumHolds(const AtaSector& sector) { return SumOfBytes(sector.data(), kAtaSectorSize) == 0; }

void StoreAtaString(char* field, std::size_t fieldLength, std::string_view text) {
  for (std::size_t i = 0; i < fieldLength; ++i) {
    // Within each word the first character sits in the high byte, which is stored second.
    const std::size_t source = i ^ 1u;
    // Longer text is cut and shorter text padded with blanks: "ABC" in a four-byte field is stored
    // as "BA C".
    field[i] = source < text.size() ? text[source] : ' ';
  }
}

std::string ReadAtaString(const char* field, std::size_t fieldLength) {
  std::string text(fieldLength, ' ');
  // The field length must be even, or the last swap reads one byte past the field.
  for (std::size_t i = 0; i < fieldLength; ++i) text[i] = field[i ^ 1u];
  const std::size_t first = std::min(text.find_first_not_of(' '), text.size());
  text.erase(0, first);
  if (const std::size_t zero = text.find('\0'); zero != std::string::npos) text.resize(zero);
  // Trimming after the cut at the zero also drops blanks before it. For empty text, npos + 1 wraps
  // to 0, so nothing is left.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

IdentityTexts IdentityOf(const AtaSector& identify) {
  const AtaIdentifySector record = FromSector<AtaIdentifySector>(identify);
  return {ReadAtaString(record.Model, sizeof record.Model), ReadAtaString(record.Serial, sizeof record.Serial),
          ReadAtaString(record.Firmware, sizeof record.Firmware)};
}

bool HasGeneralPurposeLogging(const AtaSector& identify) {
  constexpr std::uint16_t kValidityBits = 0xC000;
  const AtaIdentifySector record = FromSector<AtaIdentifySector>(identify);
  const auto says = [](std::uint16_t word) {
    // The feature bit counts only when the word's top two bits mark it as valid.
    return (word & kValidityBits) == kIdentifyWordValid && (word & kIdentifyGeneralPurposeLogging) != 0;
  };
  return says(record.CommandSetExtension) || says(record.CommandSetDefault);
}

}  // namespace ovix::platform
