// Copies the component's view of the current drive into a DriveSnapshot.
#include "DriveSnapshot.h"

namespace ovix::cli {

DriveSnapshot TakeSnapshot(DriveSession& session, const Evaluation& evaluation) {
  OvixSmart& smart = session.Smart();
  DriveSnapshot snapshot;
  snapshot.Number = smart.GetCurrentDrive();
  snapshot.Model = smart.GetModel();
  snapshot.Serial = smart.GetSerial();
  snapshot.Firmware = smart.GetFirmware();
  snapshot.Revision = smart.GetRevision();
  snapshot.FullRange = smart.GetFullRange();
  snapshot.SelfTestShortExtended = smart.GetSelftestSupportShortExtended();
  snapshot.SelfTestConveyance = smart.GetSelftestSupportConveyance();
  snapshot.SelfTestSelective = smart.GetSelftestSupportSelective();
  snapshot.WarningLimit = smart.GetWarningLimit();
  if (smart.GetErrorLoggingCapability()) snapshot.ErrorCount = smart.GetErrorCount();
  for (int slot = 0; slot < kSlotCount; ++slot) {
    snapshot.Slots[slot].Info = *smart.GetSmartValueInfo(slot);
    snapshot.Slots[slot].Verdict = evaluation.Slots[slot];
  }
  snapshot.Verdicts = evaluation;
  // Last, so the table above comes from the evaluated read; -1 is the component's "none".
  const int temperature = smart.GetTemperature();
  if (temperature != -1) snapshot.Temperature = temperature;
  return snapshot;
}

const char* HealthWord(const Evaluation& evaluation) {
  if (evaluation.AnyLimit()) return "failing";
  if (evaluation.AnyWarning()) return "warning";
  return "ok";
}

}  // namespace ovix::cli
