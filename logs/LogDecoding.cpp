// The helpers every log decoder shares.
#include "LogDecoding.h"

namespace ovix::logs {

// Gives the decoders their shared text and size checks: a byte written as two hex digits, and a
// refusal that is empty when a buffer passes.
std::string LogAddressText(std::uint8_t address) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  return std::string{kDigits[address >> 4], kDigits[address & 0x0F]} + "h";
}

std::optional<std::string> WholePagesRefusal(std::span<const std::uint8_t> bytes, std::size_t atLeast) {
  if (bytes.size() % kLogPageSize != 0) {
    return std::to_string(bytes.size()) + " bytes are not whole 512-byte pages";
  }
  // Empty input passes the remainder test above and, with the default minimum of one page, is
  // refused here.
  if (bytes.size() / kLogPageSize < atLeast) {
    return "the drive gave " + std::to_string(bytes.size() / kLogPageSize) + " pages where " +
           std::to_string(atLeast) + " are needed";
  }
  return std::nullopt;
}

}  // namespace ovix::logs
