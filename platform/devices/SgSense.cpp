// Parses fixed and descriptor sense data, bounds-checked against what the buffer really holds.
#include "SgSense.h"

#include <algorithm>
#include <cstdint>

namespace ovix::platform {
namespace {

constexpr std::uint8_t kResponseCodeMask = 0x7F;  // bit 7 of fixed sense is VALID
constexpr std::uint8_t kValidBit = 0x80;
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

// Where fixed sense holds the ATA registers. Kernels have written two layouts, told apart by the
// VALID bit. With VALID set (6.12 and later) the registers fill the INFORMATION and COMMAND-SPECIFIC
// INFORMATION fields as SAT lays them out. Without it (6.1) they start at byte 8, in the order of the
// descriptor's registers; LBA low follows at byte 17, and LBA mid and high would lie past the 18
// bytes the kernel writes.
struct FixedRegisterLayout {
  std::size_t error, status, device, count, lbaLow, lbaMid, lbaHigh;
};
constexpr std::size_t kAbsent = SIZE_MAX;
constexpr FixedRegisterLayout kFixedValidLayout{3, 4, 5, 6, 9, 10, 11};
constexpr FixedRegisterLayout kFixedEarlyLayout{8, 9, 10, 11, 17, kAbsent, kAbsent};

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
constexpr std::size_t kFlags = 2;
constexpr std::uint8_t kExtend = 0x01;  // the high bytes hold a 48-bit command's registers
constexpr std::size_t kError = 3;
constexpr std::size_t kCountHigh = 4;
constexpr std::size_t kLbaLowHigh = 6;
constexpr std::size_t kLbaMidHigh = 8;
constexpr std::size_t kLbaHighHigh = 10;
constexpr std::size_t kCount = 5;
constexpr std::size_t kLbaLow = 7;
constexpr std::size_t kLbaMid = 9;
constexpr std::size_t kLbaHigh = 11;
constexpr std::size_t kDevice = 12;
constexpr std::size_t kStatus = 13;
}  // namespace status_return

// The status return descriptor's registers into `data`: the low bytes, and the high ones when the
// descriptor says they belong to a 48-bit command.
void FindStatusReturn(std::span<const std::uint8_t> descriptors, SenseData& data) {
  std::size_t at = 0;
  while (at + descriptor::kHeader <= descriptors.size()) {
    const std::size_t length = descriptor::kHeader + descriptors[at + 1];
    if (at + length > descriptors.size()) break;
    const auto d = descriptors.subspan(at, length);
    if (d[0] == status_return::kCode && length >= status_return::kLength) {
      data.registers = AtaRegisters{d[status_return::kError],  d[status_return::kCount],  d[status_return::kLbaLow],
                                    d[status_return::kLbaMid], d[status_return::kLbaHigh], d[status_return::kDevice],
                                    d[status_return::kStatus]};
      if ((d[status_return::kFlags] & status_return::kExtend) != 0) {
        data.high = AtaHighBytes{0, d[status_return::kCountHigh], d[status_return::kLbaLowHigh],
                                 d[status_return::kLbaMidHigh], d[status_return::kLbaHighHigh]};
      }
      return;
    }
    at += length;
  }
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
  FindStatusReturn(sense.subspan(descriptor::kFirst, end - descriptor::kFirst), data);
  return data;
}

// The registers, when the sense reaches at least the count register; a later register the sense
// does not reach reads as zero.
std::optional<AtaRegisters> FixedRegisters(std::span<const std::uint8_t> sense, const FixedRegisterLayout& at) {
  if (sense.size() <= at.count) return std::nullopt;
  auto byte = [&](std::size_t index) -> std::uint8_t { return index < sense.size() ? sense[index] : 0; };
  return AtaRegisters{byte(at.error),  byte(at.count),   byte(at.lbaLow), byte(at.lbaMid),
                      byte(at.lbaHigh), byte(at.device), byte(at.status)};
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
  const bool valid = (sense[0] & kValidBit) != 0;
  data.registers = FixedRegisters(sense.first(end), valid ? kFixedValidLayout : kFixedEarlyLayout);
  data.lbaMidHighMissing = data.registers && !valid;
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
