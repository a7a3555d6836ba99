// The log page builders behind the profile generator.
#include "LogPages.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "LogPageRecords.h"

namespace ovix::emulator {
namespace {

using nlohmann::json;
// Page size shared by the builders; only DeviceStatistics returns more than one page.
constexpr std::size_t kPage = 512;

// Turns a filled record into a page by copying its memory, so the record must be packed to exactly
// one page. Integer members keep the host's byte order, which has to be little-endian for the page
// to be.
template <typename Record>
Pages PageOf(const Record& record) {
  static_assert(sizeof(Record) == kPage);
  Pages page(kPage);
  std::memcpy(page.data(), &record, kPage);
  return page;
}

// Reads an optional integer. Only an absent key gives the fallback; a key that is present with
// null, text or a fraction throws. Callers cast the result down to the width of their field, so
// just the low bits are kept.
std::uint64_t Number(const json& object, const char* key, std::uint64_t fallback = 0) {
  if (!object.contains(key)) return fallback;
  const json& value = object.at(key);
  if (!value.is_number_integer()) throw std::runtime_error(std::string("\"") + key + "\" is not an integer");
  return value.get<std::uint64_t>();
}

// Temperatures are signed bytes: -5 is stored as FBh. An absent key must not become 0, which would
// read as a real temperature.
std::int8_t Celsius(const json& object, const char* key) {
  if (!object.contains(key)) return static_cast<std::int8_t>(-128);  // 80h: no value
  return static_cast<std::int8_t>(object.at(key).get<int>());
}

// Writes the low `bytes` bytes of the value, lowest first, and drops the higher ones: 1234h in 2
// bytes becomes 34h 12h. It works a byte at a time, so it needs no alignment and also serves
// 6-byte fields, for which there is no integer type.
void PutLittleEndian(std::uint8_t* at, std::size_t bytes, std::uint64_t value) {
  for (std::size_t i = 0; i < bytes; ++i, value >>= 8) at[i] = static_cast<std::uint8_t>(value & 0xFF);
}

// The 48-bit LBA in the extended error log's order of bytes: 7:0, 31:24, 15:8, 39:32, 23:16, 47:40.
void PutInterleavedLba(std::uint8_t* at, std::uint64_t lba) {
  // Entry i is the shift that brings the LBA byte stored at position i down to bits 7:0. LBA
  // 123456789ABCh is written as BC 56 9A 34 78 12.
  constexpr int kShift[6] = {0, 24, 8, 32, 16, 40};
  for (int i = 0; i < 6; ++i) at[i] = static_cast<std::uint8_t>((lba >> kShift[i]) & 0xFF);
}

// Packs the outcome of a self-test for both self-test logs: result 7 with 90 percent remaining
// gives 79h. With both keys absent the byte is 0.
std::uint8_t StatusByte(const json& entry) {
  const std::uint64_t result = Number(entry, "result");
  const std::uint64_t remaining = Number(entry, "remaining_percent");
  // Checked before packing, because a larger value would spill out of its four bits and an uneven
  // percentage would be lost in the division.
  if (result > 15 || remaining > 90 || remaining % 10 != 0) {
    throw std::runtime_error("a self-test result is 0..15 and its remaining percent a multiple of 10 up to 90");
  }
  return static_cast<std::uint8_t>(result << 4 | remaining / 10);
}

// Bounds a list before its elements are written into a fixed array of a record; `what` names the
// list in the error. An empty list passes. The result is the argument itself, not a copy, so it
// lives only as long as the caller's value.
const json& Entries(const json& list, std::size_t most, const char* what) {
  if (!list.is_array() || list.size() > most) {
    throw std::runtime_error(std::string(what) + " is a list of at most " + std::to_string(most) + " entries");
  }
  return list;
}

}  // namespace

// Call this last, since any later write to a page breaks its sum. Each page is summed on its own
// over bytes 0 to 510, so the old content of byte 511 doesn't matter. A sum of 01h stores FFh, and
// a sum of 0 gives 100h, which the cast turns into 0.
void SealPages(Pages& pages) {
  for (std::size_t page = 0; page + kPage <= pages.size(); page += kPage) {
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < kPage - 1; ++i) sum = static_cast<std::uint8_t>(sum + pages[page + i]);
    pages[page + kPage - 1] = static_cast<std::uint8_t>(0x100 - sum);
  }
}

// The recipe lists entries newest first; the ring holds them oldest first from slot 0, so the
// newest is slot (count - 1) and the index names it 1-based.
Pages SelfTestLog(const json& entries) {
  const json& list = Entries(entries, 21, "self_test");
  // Zeroed first, so unused slots and the members not set below are 0 in the page.
  SelfTestLogPage log{};
  log.Revision = 1;
  for (std::size_t i = 0; i < list.size(); ++i) {
    // Reverses the recipe's order: with three entries, slot 0 takes list[2], slot 2 takes list[0]
    // and the index becomes 3.
    const json& entry = list[list.size() - 1 - i];
    SelfTestDescriptor& d = log.Entries[i];
    d.TestType = static_cast<std::uint8_t>(Number(entry, "type"));
    d.Status = StatusByte(entry);
    d.LifetimeHours = static_cast<std::uint16_t>(Number(entry, "hours"));
    // A test without a failing LBA is stored with all bits set, since 0 is a valid address.
    d.FailingLba = static_cast<std::uint32_t>(Number(entry, "lba", 0xFFFFFFFF));
  }
  log.NewestIndex = static_cast<std::uint8_t>(list.size());
  Pages pages = PageOf(log);
  SealPages(pages);
  return pages;
}

// Takes entries of the same form as SelfTestLog and reverses them the same way, but one page has
// only 19 slots here, so a list of 20 passes there and throws here.
Pages ExtSelfTestLog(const json& entries) {
  const json& list = Entries(entries, 19, "self_test");
  ExtSelfTestLogPage log{};
  log.Version = 1;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const json& entry = list[list.size() - 1 - i];
    ExtSelfTestDescriptor& d = log.Entries[i];
    d.TestType = static_cast<std::uint8_t>(Number(entry, "type"));
    d.Status = StatusByte(entry);
    d.LifetimeHours = static_cast<std::uint16_t>(Number(entry, "hours"));
    // The address is a 6-byte array, hence the byte writer; without an "lba" all six bytes are
    // FFh.
    PutLittleEndian(d.FailingLba, 6, Number(entry, "lba", 0xFFFFFFFFFFFF));
  }
  log.NewestIndex = static_cast<std::uint16_t>(list.size());
  Pages pages = PageOf(log);
  SealPages(pages);
  return pages;
}

// Builds a single page, so at most four errors fit. "entries", and "commands" and "error" in each
// entry, are required because at() throws without them; the numeric fields default to 0.
Pages ExtErrorLog(const json& errors) {
  const json& list = Entries(errors.at("entries"), 4, "extended_errors.entries");
  ExtErrorLogPage log{};
  log.Version = 1;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const json& entry = list[list.size() - 1 - i];
    ExtErrorEntry& e = log.Entries[i];
    const json& commands = Entries(entry.at("commands"), 5, "commands");
    // The failing command is the last of the five; fewer given fill the latest slots.
    const std::size_t first = 5 - commands.size();
    // With two commands given, first is 3, so they land in slots 3 and 4 and slots 0 to 2 stay
    // zero.
    for (std::size_t c = 0; c < commands.size(); ++c) {
      const json& given = commands[c];
      ExtErrorCommand& command = e.Commands[first + c];
      command.DeviceControl = static_cast<std::uint8_t>(Number(given, "device_control"));
      PutLittleEndian(command.Features, 2, Number(given, "features"));
      PutLittleEndian(command.Count, 2, Number(given, "count"));
      PutInterleavedLba(command.Lba, Number(given, "lba"));
      command.Device = static_cast<std::uint8_t>(Number(given, "device"));
      command.Command = static_cast<std::uint8_t>(Number(given, "command"));
      command.Timestamp = static_cast<std::uint32_t>(Number(given, "ms"));
    }
    const json& error = entry.at("error");
    e.Error.Error = static_cast<std::uint8_t>(Number(error, "error"));
    PutLittleEndian(e.Error.Count, 2, Number(error, "count"));
    PutInterleavedLba(e.Error.Lba, Number(error, "lba"));
    e.Error.Device = static_cast<std::uint8_t>(Number(error, "device"));
    e.Error.Status = static_cast<std::uint8_t>(Number(error, "status"));
    e.Error.State = static_cast<std::uint8_t>(Number(error, "state"));
    e.Error.LifetimeHours = static_cast<std::uint16_t>(Number(error, "hours"));
  }
  log.NewestIndex = static_cast<std::uint16_t>(list.size());
  // "count" may exceed the number of entries, as for a drive that has logged more errors than the
  // page holds; without it the two agree.
  log.ErrorCount = static_cast<std::uint16_t>(Number(errors, "count", list.size()));
  Pages pages = PageOf(log);
  SealPages(pages);
  return pages;
}

// Page 0 lists the pages given; each page has its header qword (revision 1, its number) and its
// statistics, flags supported and valid unless the recipe says otherwise.
Pages DeviceStatistics(const json& pagesGiven) {
  constexpr std::uint64_t kSupportedValid = 0xC0;
  std::size_t last = 0;
  for (const json& page : pagesGiven) last = std::max<std::size_t>(last, Number(page, "page"));
  // The highest number sizes the buffer, so it is checked before the allocation. An empty list
  // leaves last at 0 and is refused here too.
  if (last == 0 || last > 7) throw std::runtime_error("device statistics pages are numbered 1..7");
  // Covers page 0 up to the highest one given. Pages 1 and 5 make six pages, of which 2 to 4 stay
  // zero and are not listed.
  Pages pages((last + 1) * kPage, 0);
  pages[0] = 1;
  // The count includes page 0 itself, whose number is in byte 9; the others follow from byte 10 in
  // the recipe's order. For pages 1 and 5, bytes 8 to 11 are 3, 0, 1, 5.
  pages[8] = static_cast<std::uint8_t>(pagesGiven.size() + 1);
  pages[9] = 0;
  std::size_t listed = 10;
  for (const json& page : pagesGiven) {
    const std::size_t number = Number(page, "page");
    pages[listed++] = static_cast<std::uint8_t>(number);
    std::uint8_t* at = pages.data() + number * kPage;
    at[0] = 1;
    at[2] = static_cast<std::uint8_t>(number);
    for (const json& stat : page.at("stats")) {
      const std::size_t offset = stat.at(0).get<std::size_t>();
      const std::size_t size = stat.at(1).get<std::size_t>();
      // Each statistic is a qword whose top byte holds the flags, so the value gets 7 bytes at
      // most. Offset 504 is the last that fits, and the first qword is the page header.
      if (offset < 8 || offset % 8 != 0 || offset + 8 > kPage || size == 0 || size > 7) {
        throw std::runtime_error("a statistic sits at a multiple of 8 from 8 and is 1..7 bytes");
      }
      // Read as signed so that negative values work: -5 in one byte is stored as FBh.
      PutLittleEndian(at + offset, size, stat.at(2).get<std::int64_t>());
      at[offset + 7] = static_cast<std::uint8_t>(stat.size() > 3 ? stat.at(3).get<std::uint64_t>() : kSupportedValid);
    }
  }
  // Not sealed: byte 511 is the flags byte of a statistic at offset 504, and a checksum would
  // overwrite it.
  return pages;
}

// Every key is optional: absent temperatures become 80h and absent counters 0. The page is not
// sealed, as its last byte belongs to the vendor area.
Pages SctStatus(const json& status) {
  SctStatusPage page{};
  page.FormatVersion = static_cast<std::uint16_t>(Number(status, "format_version", 3));
  page.SctVersion = static_cast<std::uint16_t>(Number(status, "sct_version", 1));
  page.SctSpec = 1;
  page.DeviceState = static_cast<std::uint16_t>(Number(status, "state"));
  page.CurrentTemperature = Celsius(status, "current");
  page.PowerCycleMin = Celsius(status, "power_cycle_min");
  page.PowerCycleMax = Celsius(status, "power_cycle_max");
  page.LifetimeMin = Celsius(status, "lifetime_min");
  page.LifetimeMax = Celsius(status, "lifetime_max");
  page.SpecifiedMax = Celsius(status, "specified_max");
  page.OverLimitCount = static_cast<std::uint32_t>(Number(status, "over_limit"));
  page.UnderLimitCount = static_cast<std::uint32_t>(Number(status, "under_limit"));
  page.SmartStatus = 0xC24F;
  return PageOf(page);
}

// The samples are given oldest first; they end at the newest index and wrap round the ring.
Pages SctTemperatureHistory(const json& history) {
  SctTemperatureHistoryPage page{};
  page.FormatVersion = 2;
  page.SamplingPeriod = static_cast<std::uint16_t>(Number(history, "sampling_period", 1));
  page.Interval = static_cast<std::uint16_t>(Number(history, "interval", 1));
  page.MaxOperating = Celsius(history, "max_operating");
  page.OverLimit = Celsius(history, "over_limit");
  page.MinOperating = Celsius(history, "min_operating");
  page.UnderLimit = Celsius(history, "under_limit");
  const std::size_t size = Number(history, "size", 128);
  const std::size_t newest = Number(history, "newest");
  const json& samples = history.at("samples");
  // These checks keep the slot arithmetic below valid: size is a divisor, newest must be a slot,
  // and more samples than slots would overwrite each other.
  if (size == 0 || size > sizeof page.Ring || newest >= size || samples.size() > size) {
    throw std::runtime_error("the history ring holds 1..478 samples and its newest index lies inside it");
  }
  page.RingSize = static_cast<std::uint16_t>(size);
  page.NewestIndex = static_cast<std::uint16_t>(newest);
  // Slots without a sample must read as "no value", not as 0 degrees. Bytes beyond the ring's size
  // stay zero.
  for (std::size_t i = 0; i < size; ++i) page.Ring[i] = static_cast<std::int8_t>(-128);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Adding size keeps the unsigned subtraction from going below zero. With size 128, newest 1
    // and three samples, the slots are 127, 0 and 1.
    const std::size_t slot = (newest + size - (samples.size() - 1 - i)) % size;
    page.Ring[slot] = samples[i].is_null() ? static_cast<std::int8_t>(-128) : samples[i].get<std::int8_t>();
  }
  // Not sealed, because the ring's array reaches to byte 511.
  return PageOf(page);
}

Pages PhyEventCounters(const json& counters) {
  Pages page(kPage, 0);
  // The first four bytes stay zero; after them each counter is a 2-byte identifier word followed
  // directly by its value.
  std::size_t at = 4;
  for (const json& counter : counters) {
    const std::uint64_t id = counter.at(0).get<std::uint64_t>();
    const std::size_t bytes = counter.at(1).get<std::size_t>();
    // The id has only 12 bits because the size sits above it in the same word. Id 0 is refused,
    // since the zero bytes after the last counter read as that id.
    if (id == 0 || id > 0xFFF || (bytes != 2 && bytes != 4 && bytes != 6 && bytes != 8)) {
      throw std::runtime_error("a phy counter has an id 1..FFFh and 2, 4, 6 or 8 bytes");
    }
    // Leaves bytes 509 and 510 zero after a full list, and byte 511 for the checksum.
    if (at + 2 + bytes > kPage - 3) throw std::runtime_error("the phy counters do not fit one page");
    // The size is stored in units of two bytes from bit 12 up: id 00Ah with 4 bytes gives 200Ah,
    // written as 0Ah 20h.
    PutLittleEndian(page.data() + at, 2, id | (bytes / 2) << 12);
    PutLittleEndian(page.data() + at + 2, bytes, counter.at(2).get<std::uint64_t>());
    at += 2 + bytes;
  }
  SealPages(page);
  return page;
}

Pages SelectiveSelfTestLog(const json& selective) {
  SelectiveSelfTestLogPage page{};
  page.Revision = 1;
  // An absent "spans" counts as an empty list, which leaves all five spans zero. value() returns a
  // copy, so it is kept in a local here.
  const json spans = selective.value("spans", json::array());
  // Called for its check alone: a sixth span would be written past the array.
  Entries(spans, 5, "selective.spans");
  for (std::size_t i = 0; i < spans.size(); ++i) {
    page.Spans[i].First = spans[i].at(0).get<std::uint64_t>();
    page.Spans[i].Last = spans[i].at(1).get<std::uint64_t>();
  }
  page.CurrentLba = Number(selective, "current_lba");
  page.CurrentSpan = static_cast<std::uint16_t>(Number(selective, "current_span"));
  page.Flags = static_cast<std::uint16_t>(Number(selective, "flags"));
  page.PendingTime = static_cast<std::uint16_t>(Number(selective, "pending_time"));
  Pages pages = PageOf(page);
  SealPages(pages);
  return pages;
}

}  // namespace ovix::emulator
