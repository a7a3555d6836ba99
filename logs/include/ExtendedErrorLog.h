// The extended comprehensive error log (03h): how many errors the drive has logged, and per error
// still in its ring the registers of the failing command and the commands before it, the error
// registers, the drive's state and its power-on hours then.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "LogDecoding.h"

namespace ovix::logs {

struct ErrorCommand {
  std::uint8_t DeviceControl = 0;
  std::uint16_t Features = 0;
  std::uint16_t Count = 0;
  std::uint64_t Lba = 0;  // 48 bits
  std::uint8_t Device = 0;
  std::uint8_t Command = 0;
  std::uint32_t Timestamp = 0;  // milliseconds since power-on
};

struct ErrorEntry {
  std::uint32_t Number = 0;  // the error's number in the drive's count (the newest is the count)
  std::uint8_t Error = 0;
  std::uint16_t Count = 0;
  std::uint64_t Lba = 0;
  std::uint8_t Device = 0;
  std::uint8_t Status = 0;
  std::uint8_t State = 0;  // bits 3-0 of the state byte
  std::uint16_t LifetimeHours = 0;
  std::vector<ErrorCommand> Commands;  // newest first: the failing command, then those before it; unused ones left out
};

struct ExtendedErrorLog {
  int Version = 0;
  std::uint16_t Pages = 0;
  std::uint16_t Index = 0;   // the newest entry, from 1; 0: none
  std::uint32_t ErrorCount = 0;
  std::vector<ErrorEntry> Entries;  // newest first
};

// The log from all its pages. `plainLba`: the drive stores the six LBA bytes as one little-endian
// number instead of the interleave (a firmware fault some drives have).
Decoded<ExtendedErrorLog> DecodeExtendedErrorLog(std::span<const std::uint8_t> pages, bool plainLba = false);

// "Active or Idle", "Standby", "Sleep", "Off-line or self-test", "Unknown", "Reserved", "Vendor specific".
std::string ErrorStateText(std::uint8_t state);

}  // namespace ovix::logs
