// The full-range rule, the scaling and the two attribute tests.
#include "AttributeEvaluation.h"

#include "OvixSmartU.h"

namespace {

// A value of 253 or more therefore marks the whole report as full-range.
constexpr std::uint8_t kHighestPlainValue = 252;

// Maps 1..253 onto 0..100 with signed, truncating arithmetic, so 0 also gives 0.
std::uint32_t Scale(std::uint32_t x, bool fullRange) {
  if (!fullRange) return x;
  // The subtraction is signed so that 0 gives -100 / 252 = 0 instead of wrapping; 200 gives 19900
  // / 252 = 78, and 253 to 255 all give 100.
  return static_cast<std::uint32_t>((static_cast<std::int32_t>(x) - 1) * 100 / 252);
}

}  // namespace

// One high value is enough, whatever that entry's ID, so all attributes of a report share one
// scale.
bool IsFullRange(const OvixSmartReport& data) {
  for (const OvixSmartValue& entry : data.Values) {
    if (entry.Value > kHighestPlainValue) return true;
  }
  return false;
}

std::uint32_t ScaledValue(const OvixSmartValueInfo& info, bool fullRange) { return Scale(info.Value, fullRange); }

std::uint32_t ScaledLimit(const OvixSmartValueInfo& info, bool fullRange) { return Scale(info.Limit, fullRange); }

bool IsBelowWarning(const OvixSmartValueInfo& info, bool fullRange, int warningLimit) {
  if (info.Id == 0) return false;
  return ScaledValue(info, fullRange) < static_cast<std::uint32_t>(warningLimit);
}

bool IsBelowLimit(const OvixSmartValueInfo& info, bool fullRange) {
  if (info.Id == 0) return false;
  // Both sides use the same scale, and a value equal to its limit is not below it.
  return ScaledValue(info, fullRange) < ScaledLimit(info, fullRange);
}
