// Device statistics (04h): page 00h lists the pages the drive keeps; each of pages 01h-07h holds
// statistics of eight bytes, a value and its flags, with the names the field knows them by.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "LogDecoding.h"

namespace ovix::logs {

constexpr std::uint8_t kStatisticsPageList = 0x00;
constexpr std::uint8_t kTemperatureStatisticsPage = 0x05;

struct DeviceStatistic {
  std::uint8_t Page = 0;
  std::uint16_t Offset = 0;  // within the page
  int Size = 0;              // bytes of the value
  std::string Name;
  std::uint8_t Flags = 0;    // byte 7: bit 7 supported, 6 valid, 5 normalised, 4 notification, 3 condition met
  std::int64_t Value = 0;    // the temperatures signed, the rest as stored
  bool Supported() const { return (Flags & 0x80) != 0; }
  bool Valid() const { return (Flags & 0x40) != 0; }
  bool Normalized() const { return (Flags & 0x20) != 0; }
  bool NotificationSupported() const { return (Flags & 0x10) != 0; }
  bool ConditionMet() const { return (Flags & 0x08) != 0; }
  bool ReadThenInitialize() const { return (Flags & 0x04) != 0; }
};

struct StatisticsPage {
  std::uint8_t Number = 0;
  int Revision = 0;
  std::string Name;
  std::vector<DeviceStatistic> Statistics;  // the supported ones, by offset
};

// The page numbers page 00h lists (its own number left out).
Decoded<std::vector<std::uint8_t>> DecodeStatisticsPageList(std::span<const std::uint8_t> page);

// Page `number` of the log, which must say that it is that page.
Decoded<StatisticsPage> DecodeStatisticsPage(std::uint8_t number, std::span<const std::uint8_t> page);

// "General Statistics", …, "Solid State Device Statistics"; "Vendor Specific Statistics" for FFh;
// "Unknown Statistics" for the rest.
std::string StatisticsPageName(std::uint8_t number);

// The statistic at (page, offset) of `pages`, when a page holds it supported and valid.
std::optional<std::int64_t> StatisticValue(const std::vector<StatisticsPage>& pages, std::uint8_t page,
                                           std::uint16_t offset);

}  // namespace ovix::logs
