// Access to the held sectors by attribute position, and the decoded view of one attribute.
#include "OvixSmartU.h"

namespace {

constexpr int kAttributeSlots = 30;

bool IsSlot(int index) { return index >= 0 && index < kAttributeSlots; }

// The raw field is stored low byte first; only its four low bytes are kept.
std::uint32_t LowRaw(const OvixSmartValue& entry) {
  std::uint32_t raw = 0;
  for (int i = 3; i >= 0; --i) raw = (raw << 8) | entry.Raw[i];
  return raw;
}

}  // namespace

OvixSmartValue* OvixSmart::GetSmartValue(int Index) {
  return IsSlot(Index) ? &SmartData->Values[Index] : nullptr;
}

OvixSmartThreshold* OvixSmart::GetSmartLimit(int Index) {
  return IsSlot(Index) ? &SmartLimits->Thresholds[Index] : nullptr;
}

OvixSmartValueInfo* OvixSmart::GetSmartValueInfo(int Index) {
  // Outside the table there is nothing to decode; the record handed out before stays valid.
  if (!IsSlot(Index)) return nullptr;
  delete CurrentValueInfo;
  CurrentValueInfo = nullptr;

  const OvixSmartValue& entry = SmartData->Values[Index];
  auto* info = new OvixSmartValueInfo;
  info->Id = entry.Id;
  info->PreFail = (entry.Flags & 1u) != 0;
  info->Value = entry.Value;
  info->Worst = entry.Worst;
  info->Limit = SmartLimits->Thresholds[Index].Threshold;
  info->Raw = LowRaw(entry);
  info->Name = AttributeNames->Get(entry.Id);
  CurrentValueInfo = info;
  return info;
}
