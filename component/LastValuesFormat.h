// The last-values file's line format: one remembered attribute entry per line as
// "Id,Value,Worst,Raw" in decimal. Internal to the component.
#pragma once

#include <string>

#include "OvixSmartRecords.h"

// The line for one remembered entry; the raw field is the four low raw bytes, unsigned.
std::string FormatLastValueLine(const OvixSmartValue& value);

// The entry a line describes. A line without exactly four fields gives an all-zero entry, so it
// still holds its position and is skipped when compared or saved.
OvixSmartValue ParseLastValueLine(const std::string& line);
