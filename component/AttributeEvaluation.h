// How one attribute is judged: the full-range rule, the scaling it implies, and the warning and
// limit tests that decide which attributes raise events. Internal to the component.
#pragma once

#include <cstdint>

#include "OvixSmartRecords.h"

struct OvixSmartValueInfo;

// Drives that count 253 as perfect show some value above 252; their values are scaled to 0..100.
bool IsFullRange(const OvixSmartReport& data);

std::uint32_t ScaledValue(const OvixSmartValueInfo& info, bool fullRange);
std::uint32_t ScaledLimit(const OvixSmartValueInfo& info, bool fullRange);

// Both tests compare as unsigned 32-bit numbers, so a negative warning limit lets every
// non-empty attribute pass; an empty slot (ID 0) passes neither.
bool IsBelowWarning(const OvixSmartValueInfo& info, bool fullRange, int warningLimit);
bool IsBelowLimit(const OvixSmartValueInfo& info, bool fullRange);
