// The bridge that passes nothing: every block is refused as an unknown operation.
#include "PassNothing.h"

namespace ovix::emulator {

Decoded DecodeNothing(std::span<const std::uint8_t> /*cdb*/, const ScsiRequest& /*request*/) {
  return Decoded{std::nullopt, "this bridge passes no ATA command", true};
}

}  // namespace ovix::emulator
