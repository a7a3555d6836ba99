// Parses fixed and descriptor sense data, bounds-checked against what the buffer really holds.
#include "SgSense.h"

#include <algorithm>

namespace ovix::platform {
namespace {

constexpr std::uint8_t kResponseCodeMask = 0x7F;  // bit 7 of fixed sense is VALID
constexpr std::uint8_t kFixedCurrent = 0x70;
constexpr std::uint8_t kFixedDeferred = 0x71;
constexpr std::uint8_t kDescriptorCurrent = 0x72;
constexpr std::uint8_t kDescriptorDeferred = 0x73;
constexpr std::uint8_t kSenseKeyMask = 0x0F;

// Fixed format: byte 2 sense key, byte 7 additional length, bytes 12 and 13 ASC and ASCQ.
namespace fixed {
constexpr std::size_t kSenseKey = 2;
constexpr std::size_t kAdditionalLength = 7;
constexpr std::size_t kAsc = 12;
constexpr std::size_t kAscq = 13;
}  // namespace fixed

// Descriptor format: bytes 1 to 3 key, ASC, ASCQ; byte 7 additional length; descriptors from byte 8.
namespace descriptor {
constexpr std::size_t kSenseKey = 1;
constexpr std::size_t kAsc = 2;
constexpr std::size_t kAscq = 3;
constexpr std::size_t kAdditionalLength = 7;
constexpr std::size_t kFirst = 8;
constexpr std::size_t kHeader = 2;  // code and additional length of each descriptor
}  // namespace descriptor

// ATA Status Return descriptor (code 09h, twelve bytes after its header); bytes within it. Each
// register's low byte follows its high byte, which a 28-bit command leaves zero.
namespace status_return {
constexpr std::uint8_t kCode = 0x09;
constexpr std::size_t kLength = 14;
constexpr std::size_t kError = 3;
constexpr std::size_t kCount = 5;
constexpr std::size_t kLbaLow = 7;
constexpr std::size_t kLbaMid = 9;
constexpr std::size_t kLbaHigh = 11;
constexpr std::size_t kDevice = 12;
constexpr std::size_t kStatus = 13;
}  // namespace status_return

std::optional<AtaRegisters> FindStatusReturn(std::span<const std::uint8_t> descriptors) {
  std::size_t at = 0;
  while (at + descriptor::kHeader <= descriptors.size()) {
    const std::size_t length = descriptor::kHeader + descriptors[at + 1];
    if (at + length > descriptors.size()) break;
    const auto d = descriptors.subspan(at, length);
    if (d[0] == status_return::kCode && length >= status_return::kLength) {
      return AtaRegisters{d[status_return::kError],  d[status_return::kCount],  d[status_return::kLbaLow],
                          d[status_return::kLbaMid], d[status_return::kLbaHigh], d[status_return::kDevice],
                          d[status_return::kStatus]};
    }
    at += length;
  }
  return std::nullopt;
}

SenseData ParseDescriptor(std::span<const std::uint8_t> sense) {
  SenseData data;
  if (sense.size() <= descriptor::kAdditionalLength) return data;
  data.format = SenseFormat::Descriptor;
  data.senseKey = sense[descriptor::kSenseKey] & kSenseKeyMask;
  data.asc = sense[descriptor::kAsc];
  data.ascq = sense[descriptor::kAscq];
  // The descriptors end where the additional length says, or where the buffer was cut short.
  const std::size_t end =
      std::min(sense.size(), descriptor::kFirst + std::size_t{sense[descriptor::kAdditionalLength]});
  data.registers = FindStatusReturn(sense.subspan(descriptor::kFirst, end - descriptor::kFirst));
  return data;
}

SenseData ParseFixed(std::span<const std::uint8_t> sense) {
  SenseData data;
  if (sense.size() <= fixed::kSenseKey) return data;
  data.format = SenseFormat::Fixed;
  data.senseKey = sense[fixed::kSenseKey] & kSenseKeyMask;
  const std::size_t end = sense.size() > fixed::kAdditionalLength
                              ? std::min(sense.size(), fixed::kAdditionalLength + 1 + sense[fixed::kAdditionalLength])
                              : sense.size();
  if (end > fixed::kAsc) data.asc = sense[fixed::kAsc];
  if (end > fixed::kAscq) data.ascq = sense[fixed::kAscq];
  return data;
}

}  // namespace

SenseData ParseSense(std::span<const std::uint8_t> sense) {
  if (sense.empty()) return {};
  switch (sense[0] & kResponseCodeMask) {
    case kFixedCurrent:
    case kFixedDeferred:
      return ParseFixed(sense);
    case kDescriptorCurrent:
    case kDescriptorDeferred:
      return ParseDescriptor(sense);
    default:
      return {};
  }
}

}  // namespace ovix::platform
