// The SCT temperature history table (E1h after the data-table request): the sampling period, the
// interval between entries, the drive's temperature limits and the ring of samples, oldest first.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "LogDecoding.h"

namespace ovix::logs {

struct SctTemperatureHistory {
  int FormatVersion = 0;
  int SamplingPeriodMinutes = 0;
  int IntervalMinutes = 0;
  int MaxOperating = 0;  // °C
  int OverLimit = 0;
  int MinOperating = 0;
  int UnderLimit = 0;
  int Size = 0;    // the ring's length
  int Index = 0;   // the newest sample's place in the ring
  std::vector<std::optional<int>> Samples;  // oldest first, the newest last; absent: no value (80h)
};

// The table; refused when its ring size or index are past what a page holds.
Decoded<SctTemperatureHistory> DecodeSctTemperatureHistory(std::span<const std::uint8_t> page);

}  // namespace ovix::logs
