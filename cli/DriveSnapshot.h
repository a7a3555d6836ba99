// Everything the tool prints about one drive, taken from the component after one evaluated read.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "DriveSession.h"

namespace ovix::cli {

struct AttributeRow {
  OvixSmartValueInfo Info;  // Id 0: an empty slot
  SlotVerdict Verdict;
};

struct DriveSnapshot {
  int Number = -1;
  std::string Model;
  std::string Serial;
  std::string Firmware;
  std::optional<int> Temperature;          // absent when the drive reports none
  std::optional<std::uint32_t> ErrorCount;  // absent without error logging
  int Revision = 0;
  bool FullRange = false;
  bool SelfTestShortExtended = false;
  bool SelfTestConveyance = false;
  bool SelfTestSelective = false;
  int WarningLimit = 0;
  std::array<AttributeRow, kSlotCount> Slots{};
  Evaluation Verdicts;
};

// Reads the current drive's temperature (one more read) and copies the rest from the component.
DriveSnapshot TakeSnapshot(DriveSession& session, const Evaluation& evaluation);

// "ok", "warning" or "failing".
const char* HealthWord(const Evaluation& evaluation);

}  // namespace ovix::cli
