// Builds the health module's DriveReading from an OvixSmart component after a successful read, or
// from the sectors a host read itself.
#pragma once

#include <cstdint>

#include "OvixSmartHealth.h"
#include "OvixSmartRecords.h"
#include "OvixSmartU.h"

namespace ovix::health {

// The whole 48-bit raw value of an attribute entry.
std::uint64_t RawValue48(const OvixSmartValue& entry);

// Attribute slot 0..29 of the component's buffers (Id 0: an empty slot).
AttributeReading AttributeFromComponent(OvixSmart& smart, int slot);

// What the component's buffers hold after its last successful Refresh: the used attribute slots
// (names from the component, else from OvixSmartAttributeNames.h), the status answer of that
// refresh, the error count and the self-test status byte. Asks the component for attribute views,
// so the view it handed out before is gone, as with any GetSmartValueInfo call.
DriveReading ReadingFromComponent(OvixSmart& smart);

// The sectors of one read, as a host that reads drives itself holds them.
struct SmartSectors {
  const OvixSmartReport& Data;
  const OvixSmartLimits& Limits;
  const OvixSmartLog& Log;
  const TStringList& Names;  // the component's attribute names (ovix::core::AttributeNameTable())
  std::optional<StatusAnswer> Status;  // absent: the drive did not answer RETURN STATUS
};

// Slot 0..29 of the sectors, as AttributeFromComponent gives it for the same sectors.
AttributeReading AttributeFromSectors(const SmartSectors& sectors, int slot);
// The whole reading, as ReadingFromComponent gives it for the same sectors.
DriveReading ReadingFromSectors(const SmartSectors& sectors);

}  // namespace ovix::health
