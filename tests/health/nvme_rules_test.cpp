// The NVMe health rules on plain controller readings: each rule at its edge, several at once
// worst first, and the texts naming the evidence.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OvixSmartHealth.h"

namespace ovix::health {
namespace {

// A healthy controller as QEMU's reports it (spare and threshold 0), at 50 °C under a 70 °C warning.
NvmeReading Healthy() {
  // The texts' Celsius figures are kelvin minus 273, so 323 is 50 and 343 is 70. Fields left unset
  // keep NvmeReading's defaults, and the healthy case holds only while those trigger no rule.
  NvmeReading reading;
  reading.TemperatureKelvin = 323;
  reading.WarningTemperatureKelvin = 343;
  return reading;
}

// Joins the rule names with single spaces in the order of Reasons, so one string comparison checks
// which rules fired, how many and in what order. No reasons gives an empty string.
std::string Rules(const HealthAssessment& assessment) {
  std::string rules;
  for (const HealthReason& reason : assessment.Reasons) rules += (rules.empty() ? "" : " ") + std::string(RuleName(reason.Rule));
  return rules;
}

// A case edits a fresh healthy reading through change, a plain function pointer, so its lambda can
// capture nothing.
struct Case {
  const char* what;
  void (*change)(NvmeReading&);
  HealthLevel level;
  const char* rules;
};

// Each entry moves only the fields it names away from Healthy(), so the result comes from that
// change alone. Limits are tried from both sides, such as 99 and 100 percent used or 342 and 343
// kelvin.
const Case kCases[] = {
    {"healthy", [](NvmeReading&) {}, HealthLevel::Good, ""},
    {"spare bit", [](NvmeReading& r) { r.CriticalWarning = 0x01; }, HealthLevel::Bad, "nvme_critical_warning"},
    {"reliability bit (QEMU smart_critical_warning=4)", [](NvmeReading& r) { r.CriticalWarning = 0x04; },
     HealthLevel::Bad, "nvme_critical_warning"},
    {"high bit", [](NvmeReading& r) { r.CriticalWarning = 0x80; }, HealthLevel::Bad, "nvme_critical_warning"},
    {"spare at threshold",
     [](NvmeReading& r) {
       r.AvailableSpare = 10;
       r.AvailableSpareThreshold = 10;
     },
     HealthLevel::Bad, "nvme_spare_at_threshold"},
    {"spare one above threshold",
     [](NvmeReading& r) {
       // 11 is above 10, so the rule stays silent, while equality in the entry before fires it.
       // The next entry has spare 0 against threshold 0, which must not count as reaching a limit.
       r.AvailableSpare = 11;
       r.AvailableSpareThreshold = 10;
     },
     HealthLevel::Good, ""},
    {"no spare threshold set", [](NvmeReading& r) { r.AvailableSpare = 0; }, HealthLevel::Good, ""},
    {"used 99%", [](NvmeReading& r) { r.PercentageUsed = 99; }, HealthLevel::Good, ""},
    {"used 100%", [](NvmeReading& r) { r.PercentageUsed = 100; }, HealthLevel::Caution, "nvme_endurance_used"},
    {"used 255%", [](NvmeReading& r) { r.PercentageUsed = 255; }, HealthLevel::Caution, "nvme_endurance_used"},
    {"one media error", [](NvmeReading& r) { r.MediaErrors = 1; }, HealthLevel::Caution, "nvme_media_errors"},
    {"a kelvin below the warning", [](NvmeReading& r) { r.TemperatureKelvin = 342; }, HealthLevel::Good, ""},
    {"at the warning", [](NvmeReading& r) { r.TemperatureKelvin = 343; }, HealthLevel::Caution,
     "nvme_temperature_warning"},
    {"no warning threshold reported",
     [](NvmeReading& r) {
       // Zero means that no threshold was reported. Compared as a number, 400 would be above it
       // and give a false caution.
       r.WarningTemperatureKelvin = 0;
       r.TemperatureKelvin = 400;
     },
     HealthLevel::Good, ""},
    {"no temperature reported", [](NvmeReading& r) { r.TemperatureKelvin = 0; }, HealthLevel::Good, ""},
    {"caution and bad together, worst first",
     [](NvmeReading& r) {
       // The cautions are set before the bad values, so the expected order cannot come from the
       // order of assignment. The level is that of the worst reason.
       r.MediaErrors = 3;
       r.PercentageUsed = 120;
       r.CriticalWarning = 0x08;
       r.AvailableSpare = 2;
       r.AvailableSpareThreshold = 5;
     },
     HealthLevel::Bad, "nvme_critical_warning nvme_spare_at_threshold nvme_endurance_used nvme_media_errors"},
};

TEST(NvmeRules, EachRuleAtItsEdge) {
  for (const Case& c : kCases) {
    NvmeReading reading = Healthy();
    c.change(reading);
    const HealthAssessment assessment = AssessNvmeHealth(reading);
    EXPECT_EQ(assessment.Level, c.level) << c.what;
    EXPECT_EQ(Rules(assessment), c.rules) << c.what;
  }
}

TEST(NvmeRules, AnUnreadableControllerIsUnknownWithoutReasons) {
  NvmeReading reading = Healthy();
  // This bit alone gives Bad in the table above, so the test shows that Readable is decided before
  // any rule.
  reading.CriticalWarning = 0x04;
  reading.Readable = false;
  const HealthAssessment assessment = AssessNvmeHealth(reading);
  EXPECT_EQ(assessment.Level, HealthLevel::Unknown);
  EXPECT_TRUE(assessment.Reasons.empty());
}

TEST(NvmeRules, ReasonsNameTheirEvidence) {
  NvmeReading reading = Healthy();
  // 0x06 is 0x02 plus 0x04: two meanings that share one reason, parted by a semicolon.
  reading.CriticalWarning = 0x06;
  reading.AvailableSpare = 4;
  reading.AvailableSpareThreshold = 10;
  reading.PercentageUsed = 104;
  // The largest unsigned 64-bit value, which a signed conversion would print as -1.
  reading.MediaErrors = 18446744073709551615ull;
  reading.TemperatureKelvin = 350;
  const HealthAssessment assessment = AssessNvmeHealth(reading);
  // Ends the test on a wrong count, since the indexing below would otherwise run past the reasons.
  ASSERT_EQ(assessment.Reasons.size(), 5u);
  const std::vector<std::string> texts = {
      "the controller's critical warning is set: 0x06 (temperature beyond a threshold; reliability degraded by "
      "media or internal errors)",
      "available spare 4% is at or below its threshold 10%",
      "percentage used 104%: the rated endurance is used up",
      "media and data integrity errors 18446744073709551615: the controller found data it could not recover",
      "temperature 77 °C (350 K) is at or above the warning threshold 70 °C (343 K)",
  };
  for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(assessment.Reasons[i].Text, texts[i]);
  const NvmeEvidence& spare = *assessment.Reasons[1].Nvme;
  EXPECT_EQ(spare.Field, "available_spare");
  EXPECT_EQ(spare.Value, 4u);
  EXPECT_EQ(spare.Limit, 10u);
  EXPECT_FALSE(assessment.Reasons[0].Attribute.has_value());
}

}  // namespace
}  // namespace ovix::health
