// A USB bridge that passes no ATA command: every ATA PASS-THROUGH block and every vendor tunnel's
// is an operation it does not know, as QEMU's usb-storage and usb-uas bridges answer.
#pragma once

#include <span>

#include "SatTranslation.h"

namespace ovix::emulator {

Decoded DecodeNothing(std::span<const std::uint8_t> cdb, const ScsiRequest& request);

}  // namespace ovix::emulator
