// A JMicron bridge's tunnel (DFh): the ATA registers in a 12-byte block (14 with the Prolific
// check word), one sector at a time, and SMART RETURN STATUS answered as one byte of data.
#pragma once

#include <span>

#include "SatTranslation.h"

namespace ovix::emulator {

Decoded DecodeJmicron(std::span<const std::uint8_t> cdb, const ScsiRequest& request);
ScsiAnswer EncodeJmicronAnswer(const TunnelledCommand& sent, const platform::AtaReply& reply);

}  // namespace ovix::emulator
