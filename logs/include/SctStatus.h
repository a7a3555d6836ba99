// SCT status (E0h read): the SCT version and state, the last SCT command's outcome and the drive's
// temperatures (now, this power cycle, its lifetime). Also the Error Recovery Control timers as the
// ERC "get" request answers them in its registers.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "LogDecoding.h"

namespace ovix::logs {

constexpr std::uint16_t kSctBusy = 0xFFFF;  // the extended status while an SCT command runs

struct SctStatus {
  int FormatVersion = 0;
  int SctVersion = 0;
  int SctSpec = 0;
  std::uint8_t DeviceState = 0;
  std::uint16_t ExtendedStatus = 0;
  std::uint16_t Action = 0;    // of the last SCT command
  std::uint16_t Function = 0;
  std::optional<int> Current;  // °C; absent where the drive reports none (80h)
  std::optional<int> PowerCycleMin;
  std::optional<int> PowerCycleMax;
  std::optional<int> LifetimeMin;
  std::optional<int> LifetimeMax;
  std::optional<int> SpecifiedMax;  // format 3 and later
  std::uint32_t OverLimitCount = 0;
  std::uint32_t UnderLimitCount = 0;
  std::uint16_t SmartStatus = 0;
};

Decoded<SctStatus> DecodeSctStatus(std::span<const std::uint8_t> page);

// "Active", "Stand-by", "Sleep", "DST executing in background", …; "Unknown" past the defined states.
std::string SctDeviceStateText(std::uint8_t state);

// An ERC timer from the registers the "get" request came back with (count, LBA low): in 100 ms
// units, 0 disabled.
std::uint16_t ErcTimerOf(std::uint8_t count, std::uint8_t lbaLow);

}  // namespace ovix::logs
