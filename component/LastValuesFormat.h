// The last-values file's line format: one remembered attribute entry per line as
// "Id,Value,Worst,Raw" in decimal. Internal to the component.
#pragma once

#include <cstddef>
#include <string>

#include "OvixSmartRecords.h"

// The line for one remembered entry; the raw field is the four low raw bytes, unsigned.
std::string FormatLastValueLine(const OvixSmartValue& value);

// The entry a line describes. A line without exactly four fields gives an all-zero entry, so it
// still holds its position and is skipped when compared or saved.
OvixSmartValue ParseLastValueLine(const std::string& line);

// True for a line as the component writes one: four fields, a non-zero ID and two bytes as
// decimal numbers up to 255 and a raw value up to 4294967295. Other lines still read (as above),
// but a file without one such line holds no remembered value at all.
bool IsLastValueLine(const std::string& line);

// The most a last-values file can hold: the 30 slots at 24 bytes each ("255,255,255,4294967295"
// and CR LF) with room for blanks that a hand edit adds.
constexpr std::size_t kMaxLastValuesFileBytes = 4096;
