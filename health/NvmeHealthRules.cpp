// The health rules of NVMe controllers: the controller's own critical warning, spare capacity at
// its threshold, endurance used up, media errors and temperature at the warning threshold.
#include <cstdio>
#include <string>

#include "HealthReasonText.h"
#include "OvixSmartHealth.h"

namespace ovix::health {

namespace {

// What each critical-warning bit says, bit 0 first.
constexpr std::string_view kCriticalWarningBits[] = {
    "available spare below its threshold",
    "temperature beyond a threshold",
    "reliability degraded by media or internal errors",
    "media placed in read-only mode",
    "volatile memory backup failed",
    "persistent memory region read-only",
};
// Covers the whole byte, though only bits 0 to 5 have a text above; bits 6 and 7 are still listed,
// by number.
constexpr int kCriticalWarningBitCount = 8;
constexpr std::uint8_t kFullEndurance = 100;
// A whole-number offset keeps the conversion in integers: 343 K reads as 70 °C.
constexpr int kKelvinAtZeroCelsius = 273;

// The mask keeps one byte, so the text is four characters plus the terminator (4 gives "0x04") and
// fits the buffer.
std::string Hex(std::uint64_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(value & 0xFF));
  return text;
}

// The cast to a signed type comes before the subtraction, since an unsigned difference would wrap
// below 273 K; 263 K gives "-10 °C (263 K)".
std::string Degrees(std::uint64_t kelvin) {
  return std::to_string(static_cast<long long>(kelvin) - kKelvinAtZeroCelsius) + " °C (" + std::to_string(kelvin) +
         " K)";
}

// Joins the meanings of the set bits with "; ", lowest bit first: 0x41 gives "available spare
// below its threshold; bit 6". Zero gives an empty text.
std::string WarningBits(std::uint64_t warning) {
  std::string list;
  for (int bit = 0; bit < kCriticalWarningBitCount; ++bit) {
    if ((warning & (1u << bit)) == 0) continue;
    // The bound check keeps the index inside the table, which is shorter than the loop.
    const std::string meaning = bit < static_cast<int>(std::size(kCriticalWarningBits))
                                    ? std::string(kCriticalWarningBits[bit])
                                    : "bit " + std::to_string(bit);
    list += (list.empty() ? "" : "; ") + meaning;
  }
  return list;
}

// The text is made last because NvmeReasonText reads the rule and the evidence from the reason
// itself.
HealthReason NvmeReason(HealthRule rule, HealthLevel level, NvmeEvidence evidence) {
  HealthReason reason;
  reason.Rule = rule;
  reason.Level = level;
  reason.Nvme = evidence;
  reason.Text = NvmeReasonText(reason);
  return reason;
}

}  // namespace

// Precondition: reason.Nvme is set, as NvmeReason does before it calls this.
std::string NvmeReasonText(const HealthReason& reason) {
  const NvmeEvidence& e = *reason.Nvme;
  const std::string limit = e.Limit ? std::to_string(*e.Limit) : std::string("none");
  switch (reason.Rule) {
    case HealthRule::NvmeCriticalWarning:
      return "the controller's critical warning is set: " + Hex(e.Value) + " (" + WarningBits(e.Value) + ")";
    case HealthRule::NvmeSpareAtThreshold:
      return "available spare " + std::to_string(e.Value) + "% is at or below its threshold " + limit + "%";
    case HealthRule::NvmeEnduranceUsed:
      return "percentage used " + std::to_string(e.Value) + "%: the rated endurance is used up";
    case HealthRule::NvmeMediaErrors:
      return "media and data integrity errors " + std::to_string(e.Value) +
             ": the controller found data it could not recover";
    case HealthRule::NvmeTemperatureWarning:
      return "temperature " + Degrees(e.Value) + " is at or above the warning threshold " +
             (e.Limit ? Degrees(*e.Limit) : limit);
    default:
      return std::string(e.Field) + " " + std::to_string(e.Value);
  }
}

// An unreadable controller returns early with the default level Unknown and no reasons. Otherwise
// the level starts at Good, each rule adds at most one reason, and AddReasons settles the result.
// With spare 5 against threshold 10 and 100% used, the level is Bad and the spare reason comes
// before the endurance one.
HealthAssessment AssessNvmeHealth(const NvmeReading& reading) {
  HealthAssessment assessment;
  if (!reading.Readable) return assessment;
  assessment.Level = HealthLevel::Good;
  std::vector<HealthReason> reasons;
  // Several set bits still make one reason; its text lists them all.
  if (reading.CriticalWarning != 0) {
    reasons.push_back(NvmeReason(HealthRule::NvmeCriticalWarning, HealthLevel::Bad,
                                 {"critical_warning", reading.CriticalWarning, std::nullopt}));
  }
  // A threshold of 0 sets no limit (QEMU's controller reports 0 for both); a real controller whose
  // spare falls below its threshold also sets critical-warning bit 0.
  if (reading.AvailableSpareThreshold != 0 && reading.AvailableSpare <= reading.AvailableSpareThreshold) {
    reasons.push_back(NvmeReason(HealthRule::NvmeSpareAtThreshold, HealthLevel::Bad,
                                 {"available_spare", reading.AvailableSpare, reading.AvailableSpareThreshold}));
  }
  if (reading.PercentageUsed >= kFullEndurance) {
    reasons.push_back(NvmeReason(HealthRule::NvmeEnduranceUsed, HealthLevel::Caution,
                                 {"percentage_used", reading.PercentageUsed, kFullEndurance}));
  }
  if (reading.MediaErrors > 0) {
    reasons.push_back(
        NvmeReason(HealthRule::NvmeMediaErrors, HealthLevel::Caution, {"media_errors", reading.MediaErrors, 0}));
  }
  // A warning threshold of 0 means none was reported; without that test, every reported
  // temperature would meet it.
  if (reading.WarningTemperatureKelvin != 0 && reading.TemperatureKelvin != 0 &&
      reading.TemperatureKelvin >= reading.WarningTemperatureKelvin) {
    reasons.push_back(NvmeReason(HealthRule::NvmeTemperatureWarning, HealthLevel::Caution,
                                 {"temperature", reading.TemperatureKelvin, reading.WarningTemperatureKelvin}));
  }
  // AddReasons leaves an Unknown level alone, so the level must already be Good here for the
  // reasons to raise it.
  AddReasons(assessment, reasons);
  return assessment;
}

}  // namespace ovix::health
