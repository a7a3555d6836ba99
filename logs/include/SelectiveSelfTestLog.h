// The selective self-test log (09h), read only: the spans a selective self-test covers, the span it
// is in and the LBA it reached, and what it does after the spans.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "LogDecoding.h"

namespace ovix::logs {

struct SelectiveSpan {
  std::uint64_t FirstLba = 0;
  std::uint64_t LastLba = 0;
};

struct SelectiveSelfTestLog {
  int Revision = 0;
  std::vector<SelectiveSpan> Spans;  // all five, as the drive holds them
  std::uint64_t CurrentLba = 0;
  int CurrentSpan = 0;               // 1..5; past 5: scanning the rest of the disk
  std::uint16_t Flags = 0;
  std::uint16_t PendingMinutes = 0;  // minutes the drive waits after power-up before a pending scan
  bool ScanRest() const { return (Flags & 0x02) != 0; }
  bool ScanPendingAtPowerUp() const { return (Flags & 0x08) != 0; }
  bool ScanActive() const { return (Flags & 0x10) != 0; }
};

Decoded<SelectiveSelfTestLog> DecodeSelectiveSelfTestLog(std::span<const std::uint8_t> page);

}  // namespace ovix::logs
