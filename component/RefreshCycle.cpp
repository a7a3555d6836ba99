// The refresh cycle: reading the current drive's sectors, and judging the attributes with the
// warning and limit tests that raise the component's events.
#include "AttributeEvaluation.h"
#include "OvixSmartU.h"
#include "SmartChannel.h"

namespace {

}  // namespace

bool OvixSmart::Refresh(bool Check) {
  const int drive = FCurrentDrive;
  const bool win9x = IsWin9xFamily();
  // A drive that cannot be opened must not show the status answer of an earlier read.
  FLastSmartStatus = OvixSmartStatusAnswer{};
  // Closes the device also when an event handler throws.
  ScopedDevice device(OpenDriveOfFamily(drive, win9x));
  if (!device.IsOpen()) return false;
  if (!EnableSmart(device.Get(), drive, win9x)) return false;
  if (!GetSmartValues(device.Get(), static_cast<unsigned char>(drive), &SmartData)) return false;

  FFullRange = IsFullRange(SmartData);
  SlotVerdicts = {};
  const bool limitsRead = GetSmartLimits(device.Get(), static_cast<unsigned char>(drive), &SmartLimits);
  DataValid = true;
  if (Check) {
    CheckWarnings();
    // Stale thresholds of another read must not raise limit events.
    if (limitsRead) CheckLimits();
  }

  FErrorLoggingCapability = (SmartData.ErrorLogCapability & kOvixErrorLoggingSupported) != 0;
  if (FErrorLoggingCapability) GetSmartLog(device.Get(), static_cast<unsigned char>(drive), &SmartLog);
  return true;
}

void OvixSmart::CheckWarnings() {
  if (!DataValid) return;
  for (int i = 0; i < kOvixSmartSlotCount; ++i) {
    SlotVerdicts[i].BelowWarning = IsBelowWarning(*GetSmartValueInfo(i), FFullRange, FWarningLimit);
    if (SlotVerdicts[i].BelowWarning) EventSmartWarning(GetSmartValueInfo(i));
  }
}

void OvixSmart::CheckLimits() {
  if (!DataValid) return;
  for (int i = 0; i < kOvixSmartSlotCount; ++i) {
    SlotVerdicts[i].BelowThreshold = IsBelowLimit(*GetSmartValueInfo(i), FFullRange);
    if (SlotVerdicts[i].BelowThreshold) EventSmartLimit(GetSmartValueInfo(i));
  }
}

// Each event calls a copy of its handler: a handler may empty or replace its own event while it
// runs, which must not destroy the closure it is running in.
void OvixSmart::EventSmartWarning(OvixSmartValueInfo* SmartValueInfo) {
  if (const OvixSmartValueEvent handler = FOnSmartWarning) handler(this, SmartValueInfo);
}

void OvixSmart::EventSmartLimit(OvixSmartValueInfo* SmartValueInfo) {
  if (const OvixSmartValueEvent handler = FOnSmartLimit) handler(this, SmartValueInfo);
}

void OvixSmart::EventSmartChange(OvixSmartValue* LastValue, OvixSmartValue* CurrentValue) {
  if (const OvixSmartChangeEvent handler = FOnSmartChange) handler(this, LastValue, CurrentValue);
}
