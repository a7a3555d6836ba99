// Access to the held sectors by attribute position, and the decoded view of one attribute.
#include "OvixSmartU.h"

namespace {

bool IsSlot(int index) { return index >= 0 && index < kOvixSmartSlotCount; }

// The raw field is stored low byte first; only its four low bytes are kept.
std::uint32_t LowRaw(const OvixSmartValue& entry) {
  std::uint32_t raw = 0;
  for (int i = 3; i >= 0; --i) raw = (raw << 8) | entry.Raw[i];
  return raw;
}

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
  const OvixSmartValue& entry = SmartData.Values[Index];
  CurrentValueInfo.Id = entry.Id;
  CurrentValueInfo.PreFail = (entry.Flags & 1u) != 0;
  CurrentValueInfo.Value = entry.Value;
  CurrentValueInfo.Worst = entry.Worst;
  CurrentValueInfo.Limit = SmartLimits.Thresholds[Index].Threshold;
  CurrentValueInfo.Raw = LowRaw(entry);
  CurrentValueInfo.Name = AttributeNames->Get(entry.Id);
  return &CurrentValueInfo;
}
