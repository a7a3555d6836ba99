// The statistics each page of the device statistics log defines: offset, size and name.
#pragma once

#include <cstdint>
#include <span>

namespace ovix::logs {

struct StatisticDefinition {
  std::uint8_t page;
  std::uint16_t offset;
  std::uint8_t size;  // bytes of the value
  bool isSigned;      // a temperature in °C
  const char* name;
};

// The definitions of page `page`, by offset; empty for a page the log's definition has none for.
std::span<const StatisticDefinition> StatisticDefinitionsOf(std::uint8_t page);
const char* StatisticsPageTitle(std::uint8_t page);  // nullptr past the defined pages

}  // namespace ovix::logs
