// Decodes the extended comprehensive error log: the ring over four entries a page walked back from
// the newest, as many entries as the count says are there.
#include "ExtendedErrorLog.h"

#include <algorithm>

#include "OvixAtaLogRecords.h"

namespace ovix::logs {
namespace {

// The LBA's bytes as the log interleaves them: 7:0, 31:24, 15:8, 39:32, 23:16, 47:40.
std::uint64_t LbaOf(const std::uint8_t (&bytes)[6], bool plain) {
  // Entry i is the shift of byte i. The bytes 01 00 02 00 03 00 give 030201h interleaved, but
  // 0300020001h when read as a plain number.
  static constexpr int kShift[6] = {0, 24, 8, 32, 16, 40};
  std::uint64_t lba = 0;
  for (int i = 0; i < 6; ++i) lba |= std::uint64_t{bytes[i]} << (plain ? 8 * i : kShift[i]);
  return lba;
}

std::uint16_t Word(const std::uint8_t (&bytes)[2]) { return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8); }

// A record counts as unused only when all its bytes are zero; one set bit anywhere keeps it.
template <typename Record>
bool Unused(const Record& record) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
  return std::all_of(bytes, bytes + sizeof record, [](std::uint8_t b) { return b == 0; });
}

ErrorEntry EntryOf(const OvixExtErrorEntry& raw, bool plainLba) {
  ErrorEntry entry;
  const OvixExtErrorStatus& e = raw.Error;
  entry.Error = e.Error;
  entry.Count = Word(e.Count);
  entry.Lba = LbaOf(e.Lba, plainLba);
  entry.Device = e.Device;
  entry.Status = e.Status;
  entry.State = e.State & 0x0F;
  entry.LifetimeHours = e.LifetimeHours;
  // The failing command is the last of the five: it comes first, as smartctl -x lists them.
  for (int i = kOvixErrorCommandsPerEntry - 1; i >= 0; --i) {
    const OvixExtErrorCommand& c = raw.Commands[i];
    // Commands can therefore hold fewer than five, and a position in it does not tell the slot in
    // the raw entry.
    if (Unused(c)) continue;
    entry.Commands.push_back(ErrorCommand{c.DeviceControl, Word(c.Features), Word(c.Count), LbaOf(c.Lba, plainLba),
                                          c.Device, c.Command, c.Timestamp});
  }
  return entry;
}

}  // namespace

Decoded<ExtendedErrorLog> DecodeExtendedErrorLog(std::span<const std::uint8_t> pages, bool plainLba) {
  // Past this check there is at least one whole page, so the slot count used as a divisor below is
  // not zero.
  if (std::optional<std::string> why = WholePagesRefusal(pages)) return Decoded<ExtendedErrorLog>::Refused(*why);
  const std::size_t pageCount = pages.size() / kLogPageSize;
  // Version, index and error count are taken from the first page alone; later pages supply only
  // entries.
  const OvixExtErrorLogPage first = *RecordAt<OvixExtErrorLogPage>(pages);
  ExtendedErrorLog log;
  log.Version = first.Version;
  log.Pages = static_cast<std::uint16_t>(pageCount);
  log.Index = first.Index;
  log.ErrorCount = first.ErrorCount;
  const std::size_t slots = pageCount * kOvixExtErrorLogPageEntries;
  // The index counts from 1, so one equal to the number of slots is still valid and names the last
  // slot.
  if (log.Index > slots) {
    return Decoded<ExtendedErrorLog>::Refused("the newest entry's index " + std::to_string(log.Index) +
                                              " is past the log's " + std::to_string(slots) + " entries");
  }
  if (log.Index == 0) return Decoded<ExtendedErrorLog>::Of(log);
  // The drive's count can exceed the slots once older errors are overwritten, and can be lower
  // while the ring is still filling.
  const std::size_t shown = std::min<std::size_t>(slots, log.ErrorCount);
  for (std::size_t back = 0; back < shown; ++back) {
    // Adding the slots before subtracting keeps the sum from going below zero when the walk wraps.
    // With 8 slots and index 2, the walk visits slots 1, 0, 7, 6 and so on; at four entries a
    // page, slot 7 is entry 3 of the second page.
    const std::size_t slot = (log.Index - 1 + slots - back) % slots;
    const OvixExtErrorLogPage page = *RecordAt<OvixExtErrorLogPage>(pages, slot / kOvixExtErrorLogPageEntries * kLogPageSize);
    const OvixExtErrorEntry& raw = page.Entries[slot % kOvixExtErrorLogPageEntries];
    if (Unused(raw)) continue;
    ErrorEntry entry = EntryOf(raw, plainLba);
    // The number follows the distance from the newest, so a skipped empty slot leaves a gap
    // instead of shifting the older errors. With a count of 10, the entry two steps back is error
    // 8.
    entry.Number = static_cast<std::uint32_t>(log.ErrorCount - back);
    log.Entries.push_back(std::move(entry));
  }
  return Decoded<ExtendedErrorLog>::Of(std::move(log));
}

std::string ErrorStateText(std::uint8_t state) {
  switch (state & 0x0F) {
    case 0x0: return "Unknown";
    case 0x1: return "Sleep";
    case 0x2: return "Standby";
    case 0x3: return "Active or Idle";
    case 0x4: return "Off-line or self-test";
    default: break;
  }
  // Bh to Fh are vendor specific, which leaves 5h to Ah as reserved.
  return (state & 0x0F) >= 0xB ? "Vendor specific" : "Reserved";
}

}  // namespace ovix::logs
