// Access to the held sectors by attribute position, and the decoded view of one attribute.
#include "OvixSmartCore.h"
#include "OvixSmartU.h"

namespace {

bool IsSlot(int index) { return index >= 0 && index < kOvixSmartSlotCount; }

}  // namespace

OvixSmartValue* OvixSmart::GetSmartValue(int Index) {
  return IsSlot(Index) ? &SmartData.Values[Index] : nullptr;
}

OvixSmartThreshold* OvixSmart::GetSmartLimit(int Index) {
  return IsSlot(Index) ? &SmartLimits.Thresholds[Index] : nullptr;
}

OvixSmartValueInfo* OvixSmart::GetSmartValueInfo(int Index) {
  // Outside the table there is nothing to decode; the record handed out before stays valid.
  if (!IsSlot(Index)) return nullptr;
  CurrentValueInfo = ovix::core::ValueInfo(SmartData, SmartLimits, *AttributeNames, Index);
  return &CurrentValueInfo;
}
