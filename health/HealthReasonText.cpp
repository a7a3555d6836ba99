// Texts of the health reasons and the stable rule names scripts see.
#include "HealthReasonText.h"

#include <cstdio>
#include <iterator>

namespace ovix::health {

namespace {

// Turns a HealthReason into a sentence and a rule into its stable name. ReasonText hands NVMe
// reasons to NvmeReasonText, then picks a wording by rule; rules without a case of their own share
// the default, which joins Subject, the table's Finding and Evidence. Each branch dereferences the
// fields its rule needs without testing them, so whoever builds the reason must fill in Status,
// SelfTestStatus, Attribute, AcceptedRaw or WarningLimit to match the rule.
struct RuleEntry {
  HealthRule Rule;
  std::string_view Name;    // stable, for JSON and scripts
  std::string_view Finding;  // what the rule found, after the attribute's name
};

// An empty Finding marks a rule worded elsewhere, in its own case of ReasonText or in
// NvmeReasonText. Changing a Name breaks scripts that match on it.
constexpr RuleEntry kRules[] = {
    {HealthRule::StatusThresholdExceeded, "smart_status_failed", ""},
    {HealthRule::PreFailAtThreshold, "prefail_at_threshold", "pre-fail attribute at or below its threshold"},
    {HealthRule::SelfTestFailed, "self_test_failed", ""},
    {HealthRule::OldAgeAtThreshold, "old_age_at_threshold", "old-age attribute at or below its threshold"},
    {HealthRule::PreFailFailedInThePast, "prefail_failed_in_the_past",
     "pre-fail attribute was at or below its threshold in the past"},
    {HealthRule::FailureCounter, "failure_counter", ""},
    {HealthRule::FailureCounterGrew, "failure_counter_grew", ""},
    {HealthRule::BelowWarningLimit, "below_warning_limit", ""},
    {HealthRule::NvmeCriticalWarning, "nvme_critical_warning", ""},
    {HealthRule::NvmeSpareAtThreshold, "nvme_spare_at_threshold", ""},
    {HealthRule::NvmeEnduranceUsed, "nvme_endurance_used", ""},
    {HealthRule::NvmeMediaErrors, "nvme_media_errors", ""},
    {HealthRule::NvmeTemperatureWarning, "nvme_temperature_warning", ""},
};

struct CounterEntry {
  std::uint8_t Id;
  std::string_view Counts;
};

constexpr CounterEntry kCounters[] = {
    {5, "reallocated sectors"},
    {187, "reported uncorrectable errors"},
    {196, "reallocation events"},
    {197, "pending sectors"},
    {198, "offline uncorrectable sectors"},
};

// Indexed by the self-test status code; only the failure codes are used.
constexpr std::string_view kSelfTestFailures[] = {
    "", "", "", "a fatal error", "an unknown failure", "an electrical failure", "a servo (seek) failure",
    "a read failure", "handling damage",
};

const RuleEntry& EntryOf(HealthRule rule) {
  for (const RuleEntry& entry : kRules) {
    if (entry.Rule == rule) return entry;
  }
  // A rule without a row gets the first row's name, so a new rule needs its row in kRules.
  return kRules[0];
}

std::string_view CounterWord(std::uint8_t id) {
  for (const CounterEntry& entry : kCounters) {
    if (entry.Id == id) return entry.Counts;
  }
  // The neutral word for a counter that has no row in kCounters.
  return "count";
}

std::string Hex(std::uint8_t byte) {
  // Four characters and the terminating zero: a byte never prints longer than "0xFF".
  char text[5];
  std::snprintf(text, sizeof text, "0x%02X", byte);
  return text;
}

std::string Evidence(const AttributeReading& a) {
  return "value " + std::to_string(a.Value) + ", worst " + std::to_string(a.Worst) + ", threshold " +
         std::to_string(a.Threshold) + ", raw " + std::to_string(a.Raw);
}

std::string Subject(const AttributeReading& a) {
  return std::to_string(a.Id) + " " + (a.Name.empty() ? "attribute " + std::to_string(a.Id) : a.Name);
}

}  // namespace

std::string_view RuleName(HealthRule rule) { return EntryOf(rule).Name; }

std::string ReasonText(const HealthReason& reason) {
  // This has to come before the switch: an NVMe rule has no case there and would reach the
  // default, which dereferences Attribute.
  if (reason.Nvme) return NvmeReasonText(reason);
  switch (reason.Rule) {
    case HealthRule::StatusThresholdExceeded:
      return "the drive's own status says a threshold is exceeded (SMART RETURN STATUS LBA Mid/High " +
             Hex(reason.Status->LbaMid) + "/" + Hex(reason.Status->LbaHigh) + ")";
    case HealthRule::SelfTestFailed: {
      // The upper four bits hold the outcome code: status 0x74 gives 7, "a read failure".
      const std::uint8_t code = *reason.SelfTestStatus >> 4;
      // Four bits reach 15 but the table ends at 8, so the size check stops codes 9 to 15 from
      // reading past it.
      const std::string_view failure = code < std::size(kSelfTestFailures) ? kSelfTestFailures[code] : "";
      return "the last self-test ended in " + std::string(failure) + " (self-test status " +
             Hex(*reason.SelfTestStatus) + ")";
    }
    case HealthRule::FailureCounter:
      return Subject(*reason.Attribute) + ": " + std::string(CounterWord(reason.Attribute->Id)) + " " +
             std::to_string(reason.Attribute->Raw) + " (" + Evidence(*reason.Attribute) + ")";
    case HealthRule::FailureCounterGrew:
      // With an accepted raw value of 8 and a present one of 12 on ID 5, this reads "reallocated
      // sectors grew from 8 to 12".
      return Subject(*reason.Attribute) + ": " + std::string(CounterWord(reason.Attribute->Id)) + " grew from " +
             std::to_string(*reason.AcceptedRaw) + " to " + std::to_string(reason.Attribute->Raw) +
             " since the values were last accepted (" + Evidence(*reason.Attribute) + ")";
    case HealthRule::BelowWarningLimit:
      return Subject(*reason.Attribute) + ": below the warning limit " + std::to_string(*reason.WarningLimit) +
             " (" + Evidence(*reason.Attribute) + ")";
    // Serves the three threshold rules whose rows carry a Finding.
    default:
      return Subject(*reason.Attribute) + ": " + std::string(EntryOf(reason.Rule).Finding) + " (" +
             Evidence(*reason.Attribute) + ")";
  }
}

}  // namespace ovix::health
