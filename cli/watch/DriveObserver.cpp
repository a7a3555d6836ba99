// One evaluated read per drive and round, judged by the health verdict and
// turned into a DriveObservation.
#include "DriveObserver.h"

#include <cstdio>

#include "OvixSmartHealth.h"
#include "DriveHealth.h"
#include "FirmwareBugFixes.h"
#include "OvixSmartHealthReading.h"

namespace ovix::cli {

namespace {

// Turns one read of an ATA or NVMe drive into a DriveObservation and keeps the full snapshot
// beside it for the caller. ReadDrive and ReadNvmeForWatch fill in the identity first and return
// early when the read gives no data, so an unreadable drive still has its serial but keeps the
// defaults: not readable, level unknown. After a good read the health verdict supplies level and
// reasons, and the failure counters are added to them. LevelOf casts between the two level enums
// by number, so the build stops here if their values differ.
static_assert(static_cast<int>(WatchLevel::Good) == static_cast<int>(health::HealthLevel::Good) &&
              static_cast<int>(WatchLevel::Caution) == static_cast<int>(health::HealthLevel::Caution) &&
              static_cast<int>(WatchLevel::Bad) == static_cast<int>(health::HealthLevel::Bad) &&
              static_cast<int>(WatchLevel::Unknown) == static_cast<int>(health::HealthLevel::Unknown));

WatchLevel LevelOf(health::HealthLevel level) { return static_cast<WatchLevel>(static_cast<int>(level)); }

// Only these two rules put an attribute into AtThreshold; a reason from another rule adds just its
// text.
bool IsAtThreshold(health::HealthRule rule) {
  return rule == health::HealthRule::PreFailAtThreshold || rule == health::HealthRule::OldAgeAtThreshold;
}

}  // namespace

DriveRead ReadDrive(ToolDrives &drives, int number, bool anyMode) {
  DriveRead read;
  DriveObservation &seen = read.Observation;
  seen.Number = number;
  const drives::DriveEntry &entry = drives.Entry(number);
  seen.Model = entry.Model;
  seen.Serial = entry.Serial;
  const AtaDriveRead done = drives.Read(number, anyMode);
  read.Power = done.Reading.Power;
  read.Skipped = done.Reading.Skipped;
  read.Reading = done.Reading;
  // Power, Skipped and Reading are already copied, so the caller can tell a drive left asleep from
  // one that failed to read.
  if (!done.Tests) return read;
  const DriveSnapshot &snapshot = read.Snapshot.emplace(TakeSnapshot(drives, done));
  seen.Readable = true;
  seen.Level = LevelOf(snapshot.Health.Level);
  for (const health::HealthReason &reason : snapshot.Health.Reasons) {
    seen.Reasons.push_back(reason.Text);
    if (IsAtThreshold(reason.Rule) && reason.Attribute) {
      const health::AttributeReading &attribute = *reason.Attribute;
      seen.AtThreshold.push_back({attribute.Id, attribute.Name, attribute.Value, attribute.Threshold});
    }
  }
  const SmartRecords records = CorrectedRecordsOf(done.Reading);
  const health::SmartSectors sectors = SectorsOf(records);
  for (int slot = 0; slot < kSlotCount; ++slot) {
    // The slot number must mean the same entry in the snapshot and in the sectors: the ID is
    // tested in one, the count taken from the other. A counter that yields no count is left out,
    // not reported as 0.
    if (!health::IsFailureCounter(static_cast<std::uint8_t>(snapshot.Slots[slot].Info.Id))) continue;
    const health::AttributeReading attribute = health::AttributeFromSectors(sectors, slot);
    if (const std::optional<std::uint64_t> count = health::CounterCount(attribute)) {
      seen.Counters.push_back({attribute.Id, attribute.Name, *count});
    }
  }
  if (snapshot.ErrorCount) seen.Counters.push_back({0, "logged errors", *snapshot.ErrorCount});
  seen.SelfTestStatus = snapshot.SelfTestStatus;
  seen.SelfTestShortExtended = snapshot.SelfTestShortExtended;
  seen.SelfTestConveyance = snapshot.SelfTestConveyance;
  return read;
}

NvmeWatchRead ReadNvmeForWatch(drives::DriveSet &set, const nvme::NvmeDrive &drive) {
  NvmeWatchRead read;
  DriveObservation &seen = read.Observation;
  seen.Name = drive.Name;
  seen.Model = drive.Model;
  seen.Serial = drive.Serial;
  std::string failure;
  // The error log too (one more command), for its new entries.
  read.Snapshot = TryReadNvme(set, drive, failure, nvme::NvmeLogChoice{true, false, false});
  if (!read.Snapshot) return read;
  const NvmeSnapshot &snapshot = *read.Snapshot;
  seen.Readable = true;
  seen.Level = LevelOf(snapshot.Verdict.Level);
  for (const health::HealthReason &reason : snapshot.Verdict.Reasons) seen.Reasons.push_back(reason.Text);
  seen.Counters.push_back({kNvmeMediaErrorsCounter, "media errors", snapshot.Health.MediaErrors.Saturated()});
  seen.Counters.push_back(
      {kNvmeErrorLogEntriesCounter, "error-log entries", snapshot.Health.ErrorLogEntries.Saturated()});
  // NvmeErrors stays unset when the log was not read; a log read without entries gives an empty
  // list.
  if (snapshot.Logs && snapshot.Logs->ErrorLog.Value) {
    std::vector<NvmeErrorSeen> errors;
    for (const nvme::NvmeErrorEntry &entry : snapshot.Logs->ErrorLog.Value->Entries) {
      char where[64];
      // With 16-bit IDs and a 20-digit LBA the text is 56 characters plus its terminator, within
      // the 64 bytes.
      std::snprintf(where, sizeof where, " (queue %u, command 0x%04X, LBA %llu)", unsigned{entry.SubmissionQueueId},
                    unsigned{entry.CommandId}, static_cast<unsigned long long>(entry.Lba));
      errors.push_back({entry.ErrorCount, entry.Status.Text() + where});
    }
    seen.NvmeErrors = std::move(errors);
  }
  return read;
}

}  // namespace ovix::cli
