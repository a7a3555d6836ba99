// AsString: the attribute table as 30 comma-separated lines of name, value, worst value, limit
// and raw value, one per slot, empty for an empty slot.
#include "OvixSmartCore.h"
#include "OvixSmartU.h"

std::string OvixSmart::AsString() { return ovix::core::SummaryText(SmartData, SmartLimits, *AttributeNames); }
