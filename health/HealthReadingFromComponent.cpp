// The component's sectors and status answer as the health module's plain record.
#include "OvixSmartAttributeNames.h"
#include "OvixSmartCore.h"
#include "OvixSmartHealthReading.h"

namespace ovix::health {

namespace {

// Builds a DriveReading by two routes, from stored SmartSectors or from a live OvixSmart. Both
// walk the slots in order, skip the empty ones and end in AttributeOf, so an attribute is put
// together the same way on either route. Status and ErrorCount keep their defaults when the drive
// gave no answer or does not support error logging.
constexpr int kSlots = 30;
constexpr std::uint16_t kPreFailFlag = 0x0001;

}  // namespace

std::uint64_t RawValue48(const OvixSmartValue& entry) {
  std::uint64_t raw = 0;
  // The lowest byte comes first, so the loop starts at Raw[5]: bytes 10 27 00 00 00 00 (hex) give
  // 0x2710, which is 10000.
  for (int i = 5; i >= 0; --i) raw = (raw << 8) | entry.Raw[i];
  return raw;
}

namespace {

AttributeReading AttributeOf(const OvixSmartValue& entry, std::uint8_t threshold, const std::string& componentName) {
  AttributeReading attribute;
  attribute.Id = entry.Id;
  attribute.PreFail = (entry.Flags & kPreFailFlag) != 0;
  attribute.Value = entry.Value;
  attribute.Worst = entry.Worst;
  attribute.Threshold = threshold;
  attribute.Raw = RawValue48(entry);
  attribute.Reserved = entry.Reserved;
  attribute.Name = ReadableAttributeName(entry.Id, componentName);
  return attribute;
}

}  // namespace

// The slot indexes values, thresholds and names alike and is not checked here; callers pass 0 to
// 29.
AttributeReading AttributeFromComponent(OvixSmart& smart, int slot) {
  return AttributeOf(smart.GetSmartData().Values[slot], smart.GetSmartLimitsSector().Thresholds[slot].Threshold,
                     smart.GetSmartValueInfo(slot)->Name);
}

AttributeReading AttributeFromSectors(const SmartSectors& sectors, int slot) {
  return AttributeOf(sectors.Data.Values[slot], sectors.Limits.Thresholds[slot].Threshold,
                     ovix::core::ValueInfo(sectors.Data, sectors.Limits, sectors.Names, slot).Name);
}

DriveReading ReadingFromSectors(const SmartSectors& sectors) {
  DriveReading reading;
  for (int slot = 0; slot < kSlots; ++slot) {
    // ID 0 marks an empty slot, so a position in Attributes is not a slot number.
    if (sectors.Data.Values[slot].Id != 0) reading.Attributes.push_back(AttributeFromSectors(sectors, slot));
  }
  reading.Status = sectors.Status;
  // Without the capability bit the count stays unset, which keeps "no log" distinct from a count
  // of zero.
  if ((sectors.Data.ErrorLogCapability & kOvixErrorLoggingSupported) != 0) reading.ErrorCount = sectors.Log.DeviceErrorCount;
  reading.SelfTestStatus = sectors.Data.SelfTestStatus;
  return reading;
}

DriveReading ReadingFromComponent(OvixSmart& smart) {
  DriveReading reading;
  const OvixSmartReport& data = smart.GetSmartData();
  for (int slot = 0; slot < kSlots; ++slot) {
    if (data.Values[slot].Id != 0) reading.Attributes.push_back(AttributeFromComponent(smart, slot));
  }
  const OvixSmartStatusAnswer& status = smart.GetLastSmartStatus();
  // The LBA bytes mean something only once the drive has answered.
  if (status.Answered) reading.Status = StatusAnswer{status.LbaMid, status.LbaHigh};
  // From the log sector the read left: the component copies the count only under AutoRead.
  if (smart.GetErrorLoggingCapability()) reading.ErrorCount = smart.GetSmartLogSector().DeviceErrorCount;
  reading.SelfTestStatus = data.SelfTestStatus;
  return reading;
}

}  // namespace ovix::health
