// Decodes the SATA Phy event counters: words of id and size, then the value, until a zero id.
#include "PhyEventCounters.h"

#include <algorithm>
#include <iterator>

namespace ovix::logs {
namespace {

// Walks a page of counters of varying length: a two-byte word carries the id, the size and a
// vendor bit, and the value follows in the size that word gives. Where a counter starts depends on
// the sizes of those before it, so a bad size refuses the whole log rather than one counter. The
// walk ends at a zero id or in front of the page's last byte, which is never read as part of a
// counter.
constexpr std::size_t kFirstCounter = 4;
constexpr std::size_t kChecksumOffset = 511;

struct PhyEventDefinition {
  std::uint16_t id;
  const char* name;
};
// clang-format off
constexpr PhyEventDefinition kPhyEvents[] = {
    {0x001, "Command failed due to ICRC error"},
    {0x002, "R_ERR response for data FIS"},
    {0x003, "R_ERR response for device-to-host data FIS"},
    {0x004, "R_ERR response for host-to-device data FIS"},
    {0x005, "R_ERR response for non-data FIS"},
    {0x006, "R_ERR response for device-to-host non-data FIS"},
    {0x007, "R_ERR response for host-to-device non-data FIS"},
    {0x008, "Device-to-host non-data FIS retries"},
    {0x009, "Transition from drive PhyRdy to drive PhyNRdy"},
    {0x00A, "Device-to-host register FISes sent due to a COMRESET"},
    {0x00B, "CRC errors within host-to-device FIS"},
    {0x00D, "Non-CRC errors within host-to-device FIS"},
    {0x00F, "R_ERR response for host-to-device data FIS, CRC"},
    {0x010, "R_ERR response for host-to-device data FIS, non-CRC"},
    {0x012, "R_ERR response for host-to-device non-data FIS, CRC"},
    {0x013, "R_ERR response for host-to-device non-data FIS, non-CRC"},
};
// clang-format on

}  // namespace

std::string PhyEventName(std::uint16_t id, bool vendor) {
  // The vendor bit is tested before the table, because a vendor's counter may carry an id that has
  // another meaning there.
  if (vendor) return "Vendor specific";
  const auto found = std::find_if(std::begin(kPhyEvents), std::end(kPhyEvents),
                                  [&](const PhyEventDefinition& d) { return d.id == id; });
  return found == std::end(kPhyEvents) ? "Unknown" : found->name;
}

Decoded<PhyEventCounters> DecodePhyEventCounters(std::span<const std::uint8_t> page) {
  using Result = Decoded<PhyEventCounters>;
  if (page.size() < kLogPageSize) return Result::Refused("the counters' log is shorter than a page");
  PhyEventCounters log;
  std::size_t at = kFirstCounter;
  while (at + 2 <= kChecksumOffset) {
    const auto word = static_cast<std::uint16_t>(LittleEndian(page, at, 2));
    // The low 12 bits are the id, the next three the size in words and the top bit the vendor
    // mark: 2001h is counter 1 with a 4-byte value, and A001h is the same with the vendor mark.
    const std::uint16_t id = word & 0x0FFF;
    // This must come before the size test, since an all-zero end word would otherwise be refused
    // for its size of 0.
    if (id == 0) break;
    const int words = (word >> 12) & 0x7;
    // Four words are eight bytes, the most LittleEndian can return.
    if (words < 1 || words > 4) {
      return Result::Refused("counter " + std::to_string(id) + " has a size of " + std::to_string(words) +
                             " words, not 1 to 4");
    }
    const std::size_t size = 2 * static_cast<std::size_t>(words);
    // At offset 504 a 4-byte value ends at 510 and fits, while an 8-byte one would end at 514 and
    // is refused.
    if (at + 2 + size > kChecksumOffset) {
      return Result::Refused("counter " + std::to_string(id) + " runs past the end of the page");
    }
    PhyEventCounter counter;
    counter.Id = id;
    counter.Size = static_cast<int>(size);
    counter.Vendor = (word & 0x8000) != 0;
    counter.Value = LittleEndian(page, at + 2, size);
    // A value with all its bits set counts as overflowed, FFFFh for two bytes. Eight bytes need
    // their own case because shifting a 64-bit number by 64 is undefined.
    counter.Overflow = counter.Value == (size == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * size)) - 1);
    counter.Name = PhyEventName(id, counter.Vendor);
    log.Counters.push_back(std::move(counter));
    at += 2 + size;
  }
  return Result::Of(std::move(log));
}

}  // namespace ovix::logs
