// The component's sectors and status answer as the health module's plain record.
#include "OvixSmartAttributeNames.h"
#include "OvixSmartHealthReading.h"

namespace ovix::health {

namespace {

constexpr int kSlots = 30;
constexpr std::uint16_t kPreFailFlag = 0x0001;

}  // namespace

std::uint64_t RawValue48(const OvixSmartValue& entry) {
  std::uint64_t raw = 0;
  for (int i = 5; i >= 0; --i) raw = (raw << 8) | entry.Raw[i];
  return raw;
}

AttributeReading AttributeFromComponent(OvixSmart& smart, int slot) {
  const OvixSmartValue& entry = smart.GetSmartData().Values[slot];
  AttributeReading attribute;
  attribute.Id = entry.Id;
  attribute.PreFail = (entry.Flags & kPreFailFlag) != 0;
  attribute.Value = entry.Value;
  attribute.Worst = entry.Worst;
  attribute.Threshold = smart.GetSmartLimitsSector().Thresholds[slot].Threshold;
  attribute.Raw = RawValue48(entry);
  attribute.Reserved = entry.Reserved;
  attribute.Name = ReadableAttributeName(entry.Id, smart.GetSmartValueInfo(slot)->Name);
  return attribute;
}

DriveReading ReadingFromComponent(OvixSmart& smart) {
  DriveReading reading;
  const OvixSmartReport& data = smart.GetSmartData();
  for (int slot = 0; slot < kSlots; ++slot) {
    if (data.Values[slot].Id != 0) reading.Attributes.push_back(AttributeFromComponent(smart, slot));
  }
  const OvixSmartStatusAnswer& status = smart.GetLastSmartStatus();
  if (status.Answered) reading.Status = StatusAnswer{status.LbaMid, status.LbaHigh};
  // From the log sector the read left: the component copies the count only under AutoRead.
  if (smart.GetErrorLoggingCapability()) reading.ErrorCount = smart.GetSmartLogSector().DeviceErrorCount;
  reading.SelfTestStatus = data.SelfTestStatus;
  return reading;
}

}  // namespace ovix::health
