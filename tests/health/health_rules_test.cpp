// The health rules on plain drive readings: each rule and its edges, the order of the reasons,
// counters read as counts, growth since accepted values, and the drive-status answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OvixSmartAttributeNames.h"
#include "OvixSmartHealth.h"

namespace ovix::health {
namespace {

constexpr bool kPreFail = true;
constexpr bool kOldAge = false;
// LBA Mid and LBA High as SMART RETURN STATUS leaves them: 4Fh/C2h when no threshold is exceeded,
// F4h/2Ch when one is.
const StatusAnswer kPassed{0x4F, 0xC2};
const StatusAnswer kExceeded{0xF4, 0x2C};

AttributeReading Attr(std::uint8_t id, bool preFail, std::uint8_t value, std::uint8_t worst, std::uint8_t threshold,
                      std::uint64_t raw = 0) {
  // The name is made from the id, "A5" for 5, and the expected texts further down rely on it. The
  // raw format stays empty, so a counter is read by the default for its id.
  return {id, preFail, value, worst, threshold, raw, "A" + std::to_string(id), 0, std::nullopt};
}

// Leaves Readable at its default, with which the table below expects real verdicts. A missing
// status or self-test byte stays empty, which is different from a byte of zero.
DriveReading R(std::optional<StatusAnswer> status, std::vector<AttributeReading> attributes,
               std::optional<std::uint8_t> selfTestStatus = std::nullopt) {
  DriveReading reading;
  reading.Status = status;
  reading.Attributes = std::move(attributes);
  reading.SelfTestStatus = selfTestStatus;
  return reading;
}

// A drive that could not be read, whatever its buffers held before.
DriveReading Unreadable() {
  // Either half of this reading, the exceeded status or a pre-fail value of 1 against 36, would
  // make a readable drive Bad. That shows Readable is what decides, and that leftover contents
  // give no reasons.
  DriveReading reading = R(kExceeded, {Attr(5, kPreFail, 1, 1, 36, 9)});
  reading.Readable = false;
  return reading;
}

// "rule:id" per reason, id 0 for reasons about no attribute.
std::vector<std::string> Summary(const HealthAssessment& assessment) {
  std::vector<std::string> out;
  for (const HealthReason& reason : assessment.Reasons) {
    out.push_back(std::string(RuleName(reason.Rule)) + ":" + std::to_string(reason.Attribute ? reason.Attribute->Id : 0));
  }
  return out;
}

struct Case {
  const char* what;
  DriveReading reading;
  HealthLevel level;
  std::vector<std::string> reasons;
};

// Thresholds: a value at or below a threshold above zero fires, so 36 against 36 does and 37 does
// not, while threshold 0 never does. With value 100, worst 96 and threshold 97 a pre-fail
// attribute failed in the past, which is a Caution; an old-age attribute in the same position
// gives no reason.
TEST(HealthRules, LevelAndReasonsPerRule) {
  // Self-test codes are judged by the high four bits: 3, 7 and 8 are failures of the drive, while
  // 1, 2, 9 and Fh are not, whatever the low bits say. Raw counts are believed up to 0xFFFF;
  // 0x10000 is already taken for packed data and gives no reason. In the last case attribute 5
  // breaks two rules: its threshold reason goes up among the Bad ones, and its counter reason
  // follows that of 197, as the reading lists them.
  const Case kCases[] = {
      {"nothing wrong", R(kPassed, {Attr(5, kPreFail, 100, 100, 36), Attr(194, kOldAge, 40, 30, 0, 40)}),
       HealthLevel::Good, {}},
      {"unreadable", Unreadable(), HealthLevel::Unknown, {}},
      {"status says exceeded", R(kExceeded, {}), HealthLevel::Bad, {"smart_status_failed:0"}},
      {"status registers neither answer", R(StatusAnswer{0x00, 0x00}, {}), HealthLevel::Good, {}},
      {"no status answer", R(std::nullopt, {}), HealthLevel::Good, {}},
      {"pre-fail at its threshold", R(kPassed, {Attr(1, kPreFail, 36, 36, 36)}), HealthLevel::Bad,
       {"prefail_at_threshold:1"}},
      {"pre-fail one above", R(kPassed, {Attr(1, kPreFail, 37, 37, 36)}), HealthLevel::Good, {}},
      {"threshold 0 never fails", R(kPassed, {Attr(1, kPreFail, 1, 1, 0), Attr(9, kOldAge, 0, 0, 0)}),
       HealthLevel::Good, {}},
      {"old-age at its threshold", R(kPassed, {Attr(4, kOldAge, 1, 1, 20, 252391)}), HealthLevel::Caution,
       {"old_age_at_threshold:4"}},
      {"pre-fail failed in the past", R(kPassed, {Attr(10, kPreFail, 100, 96, 97)}), HealthLevel::Caution,
       {"prefail_failed_in_the_past:10"}},
      {"old-age failed in the past only", R(kPassed, {Attr(190, kOldAge, 62, 44, 45, 38)}), HealthLevel::Good, {}},
      {"counters not zero",
       R(kPassed, {Attr(5, kPreFail, 100, 100, 36, 500), Attr(187, kOldAge, 100, 100, 0, 1),
                   Attr(196, kOldAge, 100, 100, 0, 3), Attr(197, kOldAge, 100, 100, 0, 64),
                   Attr(198, kOldAge, 100, 100, 0, 64)}),
       HealthLevel::Caution,
       {"failure_counter:5", "failure_counter:187", "failure_counter:196", "failure_counter:197",
        "failure_counter:198"}},
      {"other raw counts do not count", R(kPassed, {Attr(199, kOldAge, 200, 200, 0, 177)}), HealthLevel::Good, {}},
      {"largest credible count", R(kPassed, {Attr(197, kOldAge, 100, 100, 0, 0xFFFF)}), HealthLevel::Caution,
       {"failure_counter:197"}},
      {"vendor-packed counters are not counts",
       R(kPassed, {Attr(5, kPreFail, 100, 100, 24, 0x07D000000000), Attr(196, kOldAge, 100, 100, 0, 0x1B650000),
                   Attr(197, kOldAge, 100, 100, 0, 0x10000)}),
       HealthLevel::Good, {}},
      {"self-test read failure", R(kPassed, {}, 0x78), HealthLevel::Bad, {"self_test_failed:0"}},
      {"self-test fatal error", R(kPassed, {}, 0x30), HealthLevel::Bad, {"self_test_failed:0"}},
      {"self-test handling damage", R(kPassed, {}, 0x80), HealthLevel::Bad, {"self_test_failed:0"}},
      {"self-test aborted by host", R(kPassed, {}, 0x11), HealthLevel::Good, {}},
      {"self-test interrupted by reset", R(kPassed, {}, 0x20), HealthLevel::Good, {}},
      {"self-test reserved code", R(kPassed, {}, 0x90), HealthLevel::Good, {}},
      {"self-test running", R(kPassed, {}, 0xF3), HealthLevel::Good, {}},
      {"worst first, then in rule order",
       R(kExceeded, {Attr(197, kOldAge, 100, 100, 0, 2), Attr(5, kPreFail, 30, 30, 36, 1422)}, 0x78),
       HealthLevel::Bad,
       {"smart_status_failed:0", "self_test_failed:0", "prefail_at_threshold:5", "failure_counter:197",
        "failure_counter:5"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const HealthAssessment assessment = AssessHealth(c.reading);
    // Compares the names of the levels and not their values, so that a failure prints readable
    // words.
    EXPECT_EQ(LevelName(assessment.Level), LevelName(c.level));
    // The vectors must be equal element by element, so order, repeats and extra reasons all count.
    EXPECT_EQ(Summary(assessment), c.reasons);
  }
}

TEST(HealthRules, ReasonsNameTheirEvidence) {
  // Attribute 5 appears in two reasons: its value 31 is not above 36, and its raw 1422 is a count
  // of failures. Attribute 197 has threshold 0, so only its counter speaks.
  const HealthAssessment assessment =
      AssessHealth(R(kExceeded, {Attr(5, kPreFail, 31, 31, 36, 1422), Attr(197, kOldAge, 84, 84, 0, 331)}, 0x78));
  std::vector<std::string> texts;
  for (const HealthReason& reason : assessment.Reasons) texts.push_back(reason.Text);
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "the drive's own status says a threshold is exceeded (SMART RETURN STATUS LBA Mid/High 0xF4/0x2C)",
                       "the last self-test ended in a read failure (self-test status 0x78)",
                       "5 A5: pre-fail attribute at or below its threshold (value 31, worst 31, threshold 36, raw 1422)",
                       "5 A5: reallocated sectors 1422 (value 31, worst 31, threshold 36, raw 1422)",
                       "197 A197: pending sectors 331 (value 84, worst 84, threshold 0, raw 331)",
                   }));
  // The raw value does not fit in 32 bits, so it also checks that the text prints all 64. With the
  // name cleared, the text falls back to "attribute 198".
  AttributeReading unnamed = Attr(198, kOldAge, 100, 100, 0, 5000000000);
  unnamed.Name.clear();
  // This function only words the reason and does not check the limit: a value of 100 against a
  // limit of 90 still gives the text. Deciding whether the limit is undercut is up to the caller.
  EXPECT_EQ(WarningLimitReason(unnamed, 90).Text,
            "198 attribute 198: below the warning limit 90 (value 100, worst 100, threshold 0, raw 5000000000)");
}

TEST(HealthRules, StatusAnswers) {
  EXPECT_EQ(ReadStatus(kPassed), StatusVerdict::Passed);
  EXPECT_EQ(ReadStatus(kExceeded), StatusVerdict::ThresholdExceeded);
  // Both bytes have to match one of the two known pairs. A mix of them is Unknown, and so is a
  // missing answer; neither is read as passed or as exceeded.
  EXPECT_EQ(ReadStatus(StatusAnswer{0x4F, 0x2C}), StatusVerdict::Unknown);
  EXPECT_EQ(ReadStatus(StatusAnswer{0xF4, 0xC2}), StatusVerdict::Unknown);
  EXPECT_EQ(ReadStatus(std::nullopt), StatusVerdict::Unknown);
}

TEST(HealthRules, CounterGrowthSinceAcceptedValues) {
  const std::vector<AttributeReading> accepted = {
      Attr(5, kPreFail, 100, 100, 36, 24), Attr(197, kOldAge, 100, 100, 0, 8), Attr(198, kOldAge, 100, 100, 0, 0),
      Attr(9, kOldAge, 90, 90, 0, 100), Attr(196, kOldAge, 100, 100, 0, 0x5A9700000831)};
  // Attributes are paired by id, not by position, and only a failure counter with a believable
  // count on both sides can grow. Of the six, only 5 qualifies, going from 24 to 500.
  const std::vector<AttributeReading> current = {
      Attr(5, kPreFail, 100, 100, 36, 500),  // grew
      Attr(197, kOldAge, 100, 100, 0, 2),    // fell: pending sectors were remapped or rewritten
      Attr(198, kOldAge, 100, 100, 0, 0),    // the same
      Attr(9, kOldAge, 90, 90, 0, 200),      // not a failure counter
      Attr(196, kOldAge, 100, 100, 0, 0x5A9700000900),  // vendor-packed: not a count
      Attr(187, kOldAge, 100, 100, 0, 4)};              // nothing accepted to compare with
  const std::vector<HealthReason> grown = CounterGrowth(accepted, current);
  // Has to be an ASSERT, because grown[0] is read right below.
  ASSERT_EQ(grown.size(), 1u);
  EXPECT_EQ(grown[0].Rule, HealthRule::FailureCounterGrew);
  EXPECT_EQ(grown[0].Level, HealthLevel::Caution);
  // The accepted count stays with the reason as a number too, so a caller need not parse it out of
  // the text.
  EXPECT_EQ(*grown[0].AcceptedRaw, 24u);
  EXPECT_EQ(grown[0].Text,
            "5 A5: reallocated sectors grew from 24 to 500 since the values were last accepted (value 100, worst "
            "100, threshold 36, raw 500)");

  // A file that keeps 32 bits compares only those: 2^32 + 3 against an accepted 3 is no growth.
  const std::vector<HealthReason> masked = CounterGrowth({Attr(197, kOldAge, 100, 100, 0, 3)},
                                                         {Attr(197, kOldAge, 100, 100, 0, 3)}, 0xFFFFFFFF);
  EXPECT_TRUE(masked.empty());
}

TEST(HealthRules, AddedReasonsKeepTheWorstLevelAndOrder) {
  // Value 1 against threshold 20 makes this Caution from the start. The added reason is of no
  // higher level, so the level stays and the new reason goes behind the first.
  HealthAssessment assessment = AssessHealth(R(kPassed, {Attr(4, kOldAge, 1, 1, 20)}));
  AddReasons(assessment, {WarningLimitReason(Attr(1, kPreFail, 80, 80, 0), 90)});
  EXPECT_EQ(assessment.Level, HealthLevel::Caution);
  EXPECT_EQ(Summary(assessment), (std::vector<std::string>{"old_age_at_threshold:4", "below_warning_limit:1"}));

  // Added reasons do not lift an unreadable drive out of Unknown; taking the worst level applies
  // only where there was a verdict.
  HealthAssessment unknown = AssessHealth(Unreadable());
  AddReasons(unknown, {WarningLimitReason(Attr(1, kPreFail, 80, 80, 0), 90)});
  EXPECT_EQ(unknown.Level, HealthLevel::Unknown);
}

TEST(HealthRules, ReadableNamesFillOnlyTheComponentsBlanks) {
  // A name the component supplies wins. Only a blank is looked up by id, and an id without an
  // entry, such as 99, stays blank, so callers must expect an empty name.
  EXPECT_EQ(ReadableAttributeName(187, ""), "Reported Uncorrectable Errors");
  EXPECT_EQ(ReadableAttributeName(190, ""), "Airflow Temperature");
  for (const std::uint8_t id : {177, 187, 188, 190, 233, 241, 242}) {
    // The braces turn the id into an int; streamed as it is, an 8-bit value would print as a
    // character.
    EXPECT_FALSE(SupplementaryAttributeName(id).empty()) << int{id};
  }
  EXPECT_EQ(ReadableAttributeName(194, "Temperature Centigrade"), "Temperature Centigrade");
  EXPECT_EQ(ReadableAttributeName(99, ""), "");
}

}  // namespace
}  // namespace ovix::health

namespace ovix::health {
namespace {

// Counters are read through their raw format; the whole-value guard stays, for the real dumps'
// packed words (Fujitsu MHY2250BH's 196, MCCOE64GEMPP's 5, Seagate Momentus' 196) that raw16(raw16)
// would read as 1640, 20480, 2097 and 477 sectors.
TEST(HealthRules, CountersReadThroughTheirFormat) {
  struct Case {
    const char* What;
    std::uint8_t Id;
    std::uint64_t Raw;
    // Empty means that no preset names a format, so the default for the attribute's id applies.
    std::optional<drivedb::FormatSpec> Format;
    // Empty means "no count", which is not the same as a count of zero.
    std::optional<std::uint64_t> Count;
  };
  const drivedb::FormatSpec raw48{drivedb::RawFormat::Raw48, {}};
  // Names the raw bytes in reverse of the usual order, so the highest byte becomes the lowest:
  // 0x030000000000 reads as 3.
  const drivedb::FormatSpec bigEndian{drivedb::RawFormat::Raw48, "012345"};
  const drivedb::FormatSpec raw24{drivedb::RawFormat::Raw24Raw8, {}};
  // 460392 is 7 * 65536 + 1640, so it is above 0xFFFF as a whole and gives no count instead of
  // 1640. With a preset the format decides: 0x030000000000 is far larger and still counts as 3.
  const Case cases[] = {
      {"plain count", 5, 69, std::nullopt, 69},
      {"raw16(raw16) by default for 196", 196, 460392, std::nullopt, std::nullopt},
      {"packed words of an SSD's 5", 5, 2379776, std::nullopt, std::nullopt},
      {"Seagate's 196", 196, 99604586563633, std::nullopt, std::nullopt},
      {"a preset's byte order wins", 5, 0x030000000000, bigEndian, 3},
      {"a preset's 24-bit count wins", 197, 0x00000000ABCD, raw24, 0xABCD},
      {"raw48 counter", 197, 2, raw48, 2},
      {"not a counter", 9, 5, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    AttributeReading attribute = Attr(c.Id, kOldAge, 100, 100, 0, c.Raw);
    attribute.Format = c.Format;
    // For attribute 9 the result is empty although its raw value of 5 is a plausible number,
    // because the id is not among the failure counters.
    EXPECT_EQ(CounterCount(attribute), c.Count);
  }
}

}  // namespace
}  // namespace ovix::health
