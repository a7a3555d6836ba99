// Reads SCSI sense data returned with an ATA PASS-THROUGH command: the sense key, and the ATA
// registers where the format carries them reliably.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "DeviceBackend.h"

namespace ovix::platform {

enum class SenseFormat { None, Fixed, Descriptor };

struct SenseData {
  SenseFormat format = SenseFormat::None;  // None: empty, truncated or of an unknown response code
  std::uint8_t senseKey = 0;
  std::uint8_t asc = 0;   // additional sense code
  std::uint8_t ascq = 0;  // its qualifier
  // From the ATA Status Return descriptor of descriptor sense, or from fixed sense in either of the
  // two layouts kernels write (see SgSense.cpp).
  std::optional<AtaRegisters> registers;
  // The high bytes of a 48-bit command's registers, from a status return descriptor with EXTEND.
  std::optional<AtaHighBytes> high;
  // The fixed layout without the VALID bit ends before LBA mid and high: they read as zero here, so
  // the registers answer no request that needs them.
  bool lbaMidHighMissing = false;
};

SenseData ParseSense(std::span<const std::uint8_t> sense);

// Sense keys the outcome of a request depends on.
constexpr std::uint8_t kSenseNoSense = 0x0;
constexpr std::uint8_t kSenseRecoveredError = 0x1;
constexpr std::uint8_t kSenseNotReady = 0x2;
constexpr std::uint8_t kSenseIllegalRequest = 0x5;
constexpr std::uint8_t kSenseAbortedCommand = 0xB;

}  // namespace ovix::platform
