// Applies the drive database's firmware-bug flags to the records of one read.
#include "FirmwareBugFixes.h"

#include "ToolDriveDatabase.h"

namespace ovix::cli {

namespace {

constexpr std::uint8_t kRunningWithNothingLeft = 0xF0;  // code 15, 0% remaining
constexpr std::uint8_t kCompletedWithoutError = 0x00;

std::uint16_t ByteSwapped(std::uint16_t value) { return static_cast<std::uint16_t>((value << 8) | (value >> 8)); }

}  // namespace

FirmwareBugs FirmwareBugsFrom(const std::vector<std::string>& flags) {
  FirmwareBugs bugs;
  for (const std::string& flag : flags) {
    if (flag == "samsung") bugs.SwappedQuantities = true;
    if (flag == "samsung2") bugs.SwappedErrorCount = true;
    if (flag == "samsung3") bugs.FinishedSelfTestShownRunning = true;
  }
  return bugs;
}

void CorrectForFirmwareBugs(SmartRecords& records, const FirmwareBugs& bugs) {
  // Both flags name the same swap; applying it twice would undo it.
  if (bugs.SwappedQuantities || bugs.SwappedErrorCount) {
    records.Log.DeviceErrorCount = ByteSwapped(records.Log.DeviceErrorCount);
  }
  if (bugs.FinishedSelfTestShownRunning && records.Data.SelfTestStatus == kRunningWithNothingLeft) {
    records.Data.SelfTestStatus = kCompletedWithoutError;
  }
}

SmartRecords CorrectedRecordsOf(const drives::AtaReading& reading) {
  SmartRecords records = RecordsOf(reading);
  const drivedb::DriveKnowledge knowledge = KnowledgeOf(reading.Model, reading.Firmware, DriveKindOf(reading.Identify));
  if (knowledge.Entry != nullptr) CorrectForFirmwareBugs(records, FirmwareBugsFrom(knowledge.Entry->FirmwareBugs));
  return records;
}

}  // namespace ovix::cli
