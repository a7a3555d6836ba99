// One read per drive and round, turned into a DriveObservation.
#include "DriveObserver.h"

namespace ovix::cli {

namespace {

constexpr std::uint8_t kFailureCounters[] = {5, 187, 196, 197, 198};

std::uint64_t Raw48(const OvixSmartValue& entry) {
  std::uint64_t raw = 0;
  for (int i = 5; i >= 0; --i) raw = raw << 8 | entry.Raw[i];
  return raw;
}

}  // namespace

DriveObservation ObserveDrive(DriveSession& session, int number) {
  OvixSmart& smart = session.Smart();
  DriveObservation seen;
  seen.Number = number;
  if (const OvixDriveInfo* drive = smart.GetDriveInfo(number)) {
    seen.Model = drive->Model;
    seen.Serial = drive->Serial;
  }
  smart.SetAutoRead(false);
  smart.SetCurrentDrive(number);
  const std::optional<Evaluation> evaluation = session.TryEvaluate();
  if (!evaluation) return seen;
  seen.Readable = true;

  const OvixSmartReport& data = smart.GetSmartData();
  const OvixSmartLimits& limits = smart.GetSmartLimitsSector();
  seen.Level = WatchLevel::Good;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const OvixSmartValue& entry = data.Values[slot];
    if (entry.Id == 0) continue;
    const std::string name = smart.GetSmartValueInfo(slot)->Name;
    for (std::uint8_t id : kFailureCounters) {
      if (entry.Id == id) seen.Counters.push_back({id, name, Raw48(entry)});
    }
    const int threshold = limits.Thresholds[slot].Threshold;
    if (threshold != 0 && entry.Value <= threshold) {
      seen.AtThreshold.push_back({entry.Id, name, entry.Value, threshold});
      seen.Level = WatchLevel::Bad;
      seen.Reasons.push_back(name + " at threshold");
    }
  }
  if (smart.GetErrorLoggingCapability()) {
    seen.Counters.push_back({0, "logged errors", smart.GetSmartLogSector().DeviceErrorCount});
  }
  seen.SelfTestStatus = data.SelfTestStatus;
  seen.SelfTestShortExtended = smart.GetSelftestSupportShortExtended();
  seen.SelfTestConveyance = smart.GetSelftestSupportConveyance();
  return seen;
}

}  // namespace ovix::cli
