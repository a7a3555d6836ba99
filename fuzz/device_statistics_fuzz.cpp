// Fuzzes the device statistics' decoding: the first byte names the page asked for, the rest is it
// (as page 00h's list as well).
#include <cstddef>
#include <cstdint>
#include <span>

#include "DeviceStatistics.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::span<const std::uint8_t> page(data + 1, size - 1);
  const auto list = ovix::logs::DecodeStatisticsPageList(page);
  if (list.Ok() && list.Value->size() > 255) __builtin_trap();
  const auto decoded = ovix::logs::DecodeStatisticsPage(data[0], page);
  if (decoded.Ok()) {
    for (const auto& statistic : decoded.Value->Statistics) {
      if (!statistic.Supported() || statistic.Page != data[0]) __builtin_trap();
    }
    const std::vector<ovix::logs::StatisticsPage> pages{*decoded.Value};
    ovix::logs::StatisticValue(pages, data[0], 0x08);
  }
  return 0;
}
