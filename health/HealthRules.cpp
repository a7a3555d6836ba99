// The health rules: the drive's own status, thresholds now and in the past, the counters that
// predict failure, and the last self-test.
#include <algorithm>

#include "DriveDatabase.h"
#include "HealthReasonText.h"
#include "OvixSmartHealth.h"
#include "OvixSmartRecords.h"

namespace ovix::health {

namespace {

constexpr std::uint8_t kFailureCounters[] = {5, 187, 196, 197, 198};
// Above this a counter is vendor data packed around (or instead of) a count: the upper words of
// raw16(raw16) on Fujitsu (5, 196), Seagate (196) and SSDs (5), and Fujitsu's raw48 197 and 198.
// A real drive with this many remapped or pending sectors also shows it in its normalised values,
// which the threshold rules read.
constexpr std::uint64_t kLargestCredibleCount = 0xFFFF;

// Self-test status codes (high nibble of the status byte) that mean the test found a fault.
constexpr std::uint8_t kFirstFailureCode = 3;  // fatal error
constexpr std::uint8_t kLastFailureCode = 8;   // handling damage

int Severity(HealthLevel level) {
  switch (level) {
    case HealthLevel::Bad: return 2;
    case HealthLevel::Caution: return 1;
    default: return 0;
  }
}

HealthReason AttributeReason(HealthRule rule, HealthLevel level, const AttributeReading& attribute) {
  HealthReason reason;
  reason.Rule = rule;
  reason.Level = level;
  reason.Attribute = attribute;
  reason.Text = ReasonText(reason);
  return reason;
}

bool AtOrBelow(std::uint8_t value, std::uint8_t threshold) { return threshold != 0 && value <= threshold; }

void ThresholdReasons(const AttributeReading& attribute, std::vector<HealthReason>& reasons) {
  if (AtOrBelow(attribute.Value, attribute.Threshold)) {
    reasons.push_back(attribute.PreFail
                          ? AttributeReason(HealthRule::PreFailAtThreshold, HealthLevel::Bad, attribute)
                          : AttributeReason(HealthRule::OldAgeAtThreshold, HealthLevel::Caution, attribute));
  } else if (attribute.PreFail && AtOrBelow(attribute.Worst, attribute.Threshold)) {
    // An old-age attribute that was once past its threshold (a hot afternoon in the airflow
    // temperature) says nothing about the drive now; a pre-fail one does.
    reasons.push_back(AttributeReason(HealthRule::PreFailFailedInThePast, HealthLevel::Caution, attribute));
  }
}

}  // namespace

StatusVerdict ReadStatus(const std::optional<StatusAnswer>& answer) {
  if (!answer) return StatusVerdict::Unknown;
  if (answer->LbaMid == kOvixSmartPassedMid && answer->LbaHigh == kOvixSmartPassedHigh) return StatusVerdict::Passed;
  if (answer->LbaMid == kOvixSmartExceededMid && answer->LbaHigh == kOvixSmartExceededHigh) return StatusVerdict::ThresholdExceeded;
  return StatusVerdict::Unknown;
}

bool IsFailedSelfTestCode(std::uint8_t code) { return code >= kFirstFailureCode && code <= kLastFailureCode; }

bool IsFailureCounter(std::uint8_t id) {
  return std::find(std::begin(kFailureCounters), std::end(kFailureCounters), id) != std::end(kFailureCounters);
}

std::optional<std::uint64_t> CounterCount(const AttributeReading& attribute) {
  if (!IsFailureCounter(attribute.Id)) return std::nullopt;
  drivedb::AttributeBytes bytes;
  for (std::size_t i = 0; i < bytes.Raw.size(); ++i) bytes.Raw[i] = static_cast<std::uint8_t>(attribute.Raw >> (8 * i));
  bytes.Reserved = attribute.Reserved;
  bytes.Value = attribute.Value;
  bytes.Worst = attribute.Worst;
  const drivedb::FormatSpec format = attribute.Format ? *attribute.Format : drivedb::BuiltinFormatOf(attribute.Id);
  // raw16(raw16) keeps two more words beside the count; where they are not zero the drive packs
  // vendor data there, and its low word is no count either (skdump agrees on every such dump).
  if (format.Format == drivedb::RawFormat::Raw16Raw16 && drivedb::OrderedValue(format, bytes) > kLargestCredibleCount) {
    return std::nullopt;
  }
  const std::uint64_t count = drivedb::PrimaryNumber(format, bytes);
  if (count > kLargestCredibleCount) return std::nullopt;
  return count;
}

HealthReason WarningLimitReason(const AttributeReading& attribute, int warningLimit) {
  HealthReason reason;
  reason.Rule = HealthRule::BelowWarningLimit;
  reason.Level = HealthLevel::Caution;
  reason.Attribute = attribute;
  reason.WarningLimit = warningLimit;
  reason.Text = ReasonText(reason);
  return reason;
}

void AddReasons(HealthAssessment& assessment, const std::vector<HealthReason>& reasons) {
  assessment.Reasons.insert(assessment.Reasons.end(), reasons.begin(), reasons.end());
  std::stable_sort(assessment.Reasons.begin(), assessment.Reasons.end(),
                   [](const HealthReason& a, const HealthReason& b) { return Severity(a.Level) > Severity(b.Level); });
  if (assessment.Level == HealthLevel::Unknown) return;
  for (const HealthReason& reason : assessment.Reasons) {
    if (Severity(reason.Level) > Severity(assessment.Level)) assessment.Level = reason.Level;
  }
}

HealthAssessment AssessHealth(const DriveReading& reading) {
  HealthAssessment assessment;
  if (!reading.Readable) return assessment;
  assessment.Level = HealthLevel::Good;

  std::vector<HealthReason> reasons;
  if (ReadStatus(reading.Status) == StatusVerdict::ThresholdExceeded) {
    HealthReason reason;
    reason.Rule = HealthRule::StatusThresholdExceeded;
    reason.Level = HealthLevel::Bad;
    reason.Status = reading.Status;
    reason.Text = ReasonText(reason);
    reasons.push_back(reason);
  }
  if (reading.SelfTestStatus) {
    const std::uint8_t code = *reading.SelfTestStatus >> 4;
    if (IsFailedSelfTestCode(code)) {
      HealthReason reason;
      reason.Rule = HealthRule::SelfTestFailed;
      reason.Level = HealthLevel::Bad;
      reason.SelfTestStatus = reading.SelfTestStatus;
      reason.Text = ReasonText(reason);
      reasons.push_back(reason);
    }
  }
  for (const AttributeReading& attribute : reading.Attributes) {
    if (attribute.Id == 0) continue;
    ThresholdReasons(attribute, reasons);
  }
  for (const AttributeReading& attribute : reading.Attributes) {
    const std::optional<std::uint64_t> count = CounterCount(attribute);
    if (count && *count > 0) reasons.push_back(AttributeReason(HealthRule::FailureCounter, HealthLevel::Caution, attribute));
  }
  AddReasons(assessment, reasons);
  return assessment;
}

std::vector<HealthReason> CounterGrowth(const std::vector<AttributeReading>& accepted,
                                        const std::vector<AttributeReading>& current, std::uint64_t acceptedRawMask) {
  std::vector<HealthReason> reasons;
  for (const AttributeReading& now : current) {
    const std::optional<std::uint64_t> count = CounterCount(now);
    if (!count) continue;
    const auto before = std::find_if(accepted.begin(), accepted.end(),
                                     [&](const AttributeReading& a) { return a.Id == now.Id; });
    if (before == accepted.end()) continue;
    const std::uint64_t acceptedCount = before->Raw & acceptedRawMask;
    if ((*count & acceptedRawMask) <= acceptedCount) continue;
    HealthReason reason;
    reason.Rule = HealthRule::FailureCounterGrew;
    reason.Level = HealthLevel::Caution;
    reason.Attribute = now;
    reason.AcceptedRaw = acceptedCount;
    reason.Text = ReasonText(reason);
    reasons.push_back(reason);
  }
  return reasons;
}

std::string_view LevelName(HealthLevel level) {
  switch (level) {
    case HealthLevel::Good: return "good";
    case HealthLevel::Caution: return "caution";
    case HealthLevel::Bad: return "bad";
    case HealthLevel::Unknown: return "unknown";
  }
  return "unknown";
}

}  // namespace ovix::health
