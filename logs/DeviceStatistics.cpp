// Decodes the device statistics log's pages: the list of page 00h, and each statistics page after
// checking that its header names it.
#include "DeviceStatistics.h"

#include "DeviceStatisticNames.h"

namespace ovix::logs {
namespace {

// Turns raw 512-byte pages into statistics. Page 00h gives the numbers of the pages the drive
// keeps, and a numbered page is read by walking the definitions for it, so a statistic without a
// definition does not appear in the result. Both decoders check the length first and then the page
// number in byte 2, and return a refusal text when either is wrong. StatisticValue searches pages
// decoded earlier, so it finds only what the decoder kept as supported.
constexpr std::size_t kListCountOffset = 8;
constexpr std::size_t kHeaderPageOffset = 2;

std::string PageText(std::uint8_t number) { return LogAddressText(number); }

}  // namespace

Decoded<std::vector<std::uint8_t>> DecodeStatisticsPageList(std::span<const std::uint8_t> page) {
  using Result = Decoded<std::vector<std::uint8_t>>;
  if (page.size() < kLogPageSize) return Result::Refused("the list of pages is shorter than a page");
  if (page[kHeaderPageOffset] != kStatisticsPageList) {
    return Result::Refused("page 00h says it is page " + PageText(page[kHeaderPageOffset]));
  }
  // At most 255 numbers follow the count: the list always fits its page.
  const std::size_t count = page[kListCountOffset];
  std::vector<std::uint8_t> numbers;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t number = page[kListCountOffset + 1 + i];
    // With a count of 3 and bytes 9 to 11 holding 00h, 01h and 05h, the result is 01h and 05h.
    if (number != kStatisticsPageList) numbers.push_back(number);
  }
  return Result::Of(std::move(numbers));
}

Decoded<StatisticsPage> DecodeStatisticsPage(std::uint8_t number, std::span<const std::uint8_t> page) {
  using Result = Decoded<StatisticsPage>;
  if (page.size() < kLogPageSize) return Result::Refused("page " + PageText(number) + " is shorter than a page");
  if (page[kHeaderPageOffset] != number) {
    return Result::Refused("page " + PageText(number) + " says it is page " + PageText(page[kHeaderPageOffset]));
  }
  StatisticsPage decoded;
  decoded.Number = number;
  decoded.Revision = static_cast<int>(LittleEndian(page, 0, 2));
  decoded.Name = StatisticsPageName(number);
  for (const StatisticDefinition& definition : StatisticDefinitionsOf(number)) {
    DeviceStatistic statistic;
    statistic.Page = number;
    statistic.Offset = definition.offset;
    statistic.Size = definition.size;
    statistic.Name = definition.name;
    // The flags are the last of a statistic's eight bytes: one defined at offset 8 has them in
    // byte 15.
    statistic.Flags = page[definition.offset + 7];
    if (!statistic.Supported()) continue;
    const std::uint64_t raw = LittleEndian(page, definition.offset, definition.size);
    // For a signed statistic only the lowest byte counts, and the cast extends its sign: FBh
    // becomes -5, not 251.
    statistic.Value = definition.isSigned ? static_cast<std::int8_t>(raw & 0xFF) : static_cast<std::int64_t>(raw);
    decoded.Statistics.push_back(std::move(statistic));
  }
  return Result::Of(std::move(decoded));
}

std::string StatisticsPageName(std::uint8_t number) {
  if (const char* title = StatisticsPageTitle(number)) return title;
  return number == 0xFF ? "Vendor Specific Statistics" : "Unknown Statistics";
}

std::optional<std::int64_t> StatisticValue(const std::vector<StatisticsPage>& pages, std::uint8_t page,
                                           std::uint16_t offset) {
  for (const StatisticsPage& p : pages) {
    if (p.Number != page) continue;
    for (const DeviceStatistic& s : p.Statistics) {
      // The decoder keeps supported statistics even when they are not valid, so validity has to be
      // tested here.
      if (s.Offset == offset && s.Valid()) return s.Value;
    }
  }
  return std::nullopt;
}

}  // namespace ovix::logs
