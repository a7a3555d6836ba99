// One assessment of a drive's health: a level (good, caution, bad, unknown) and the reasons for
// it, each naming its evidence. Works on a plain record of what a drive reported, so any reader
// (the OvixSmart component, a future NVMe reader, a saved dump) can feed it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "RawFormat.h"

namespace ovix::health {

// From best to worst, then `Unknown`: a drive that could not be read. The numbers are stable
// (ovixsmart's metrics publish them).
enum class HealthLevel { Good = 0, Caution = 1, Bad = 2, Unknown = 3 };

// One attribute as the drive reported it (normalised values unscaled, the whole 48-bit raw value).
struct AttributeReading {
  std::uint8_t Id = 0;
  bool PreFail = false;  // else old-age (advisory)
  std::uint8_t Value = 0;
  std::uint8_t Worst = 0;
  std::uint8_t Threshold = 0;  // 0: the drive sets no threshold
  std::uint64_t Raw = 0;       // 48 bits
  std::string Name;            // for reasons; empty: "attribute N"
  std::uint8_t Reserved = 0;   // the entry's byte after the raw value (read by 56-bit formats)
  // How the raw bytes are read (the drive database's format for this drive); absent: the built-in
  // table's (raw16(raw16) for 5 and 196, raw48 for the other counters).
  std::optional<drivedb::FormatSpec> Format;
};

// The drive's answer to SMART RETURN STATUS: the LBA Mid and LBA High registers it returned.
struct StatusAnswer {
  std::uint8_t LbaMid = 0;
  std::uint8_t LbaHigh = 0;
};

enum class StatusVerdict { Passed, ThresholdExceeded, Unknown };

// 0x4F/0xC2 passed, 0xF4/0x2C threshold exceeded, anything else (or no answer) unknown.
StatusVerdict ReadStatus(const std::optional<StatusAnswer>& answer);

// Everything the assessment looks at.
struct DriveReading {
  bool Readable = true;                        // false: nothing below was read
  std::optional<StatusAnswer> Status;          // absent: the drive did not answer
  std::vector<AttributeReading> Attributes;    // used slots only
  std::optional<std::uint32_t> ErrorCount;     // absent without error logging
  std::optional<std::uint8_t> SelfTestStatus;  // the data sector's byte 363
};

enum class HealthRule {
  StatusThresholdExceeded,   // bad: the drive says a threshold is exceeded
  PreFailAtThreshold,        // bad: a pre-fail attribute is at or below its threshold now
  SelfTestFailed,            // bad: the last self-test ended in a failure
  OldAgeAtThreshold,         // caution: an old-age attribute is at or below its threshold now
  PreFailFailedInThePast,    // caution: a pre-fail attribute's worst value reached its threshold
  FailureCounter,            // caution: a counter tied to failure (5, 187, 196, 197, 198) is not zero
  FailureCounterGrew,        // caution: such a counter grew since the values were last accepted
  BelowWarningLimit,         // caution: below a warning limit the host chose (WarningLimitReason)
  // NVMe controllers (AssessNvmeHealth)
  NvmeCriticalWarning,       // bad: a critical-warning bit is set
  NvmeSpareAtThreshold,      // bad: available spare at or below its non-zero threshold
  NvmeEnduranceUsed,         // caution: percentage used at 100 or more
  NvmeMediaErrors,           // caution: media and data integrity errors above 0
  NvmeTemperatureWarning,    // caution: temperature at or above the controller's warning threshold
};

// The NVMe value a reason names: the health-log field (as smartctl names it), its value and the
// limit it was held against.
struct NvmeEvidence {
  std::string_view Field;  // "critical_warning", "available_spare", "percentage_used", "media_errors", "temperature"
  std::uint64_t Value = 0;
  std::optional<std::uint64_t> Limit;  // the threshold, where the rule has one
};

struct HealthReason {
  HealthRule Rule = HealthRule::FailureCounter;
  HealthLevel Level = HealthLevel::Caution;
  std::optional<AttributeReading> Attribute;   // the attribute rules
  std::optional<StatusAnswer> Status;          // StatusThresholdExceeded
  std::optional<std::uint8_t> SelfTestStatus;  // SelfTestFailed
  std::optional<std::uint64_t> AcceptedRaw;    // FailureCounterGrew: the raw value accepted before
  std::optional<int> WarningLimit;             // BelowWarningLimit
  std::optional<NvmeEvidence> Nvme;            // the NVMe rules
  std::string Text;                            // one line for people, naming the evidence
};

struct HealthAssessment {
  HealthLevel Level = HealthLevel::Unknown;
  std::vector<HealthReason> Reasons;  // worst first; empty for good and unknown
};

// The rules, as docs/health.md gives them.
HealthAssessment AssessHealth(const DriveReading& reading);

// What an NVMe controller reported: its health log and the warning threshold of Identify Controller.
struct NvmeReading {
  bool Readable = true;
  std::uint8_t CriticalWarning = 0;
  std::uint16_t TemperatureKelvin = 0;          // composite temperature; 0: not reported
  std::uint16_t WarningTemperatureKelvin = 0;   // WCTEMP; 0: not reported
  std::uint8_t AvailableSpare = 0;              // percent
  std::uint8_t AvailableSpareThreshold = 0;     // percent; 0: no threshold set
  std::uint8_t PercentageUsed = 0;
  std::uint64_t MediaErrors = 0;                // the 128-bit counter, saturated at 2^64-1
};

// The NVMe rules, as docs/nvme.md gives them.
HealthAssessment AssessNvmeHealth(const NvmeReading& reading);

// Reasons for counters that grew from `accepted` to `current` (attributes matched by ID).
// `accepted` raw values may hold fewer bits than the drive's, as a saved file keeps them;
// `acceptedRawMask` gives the bits they hold, and only those are compared.
std::vector<HealthReason> CounterGrowth(const std::vector<AttributeReading>& accepted,
                                        const std::vector<AttributeReading>& current,
                                        std::uint64_t acceptedRawMask = 0xFFFFFFFFFFFFull);

// The reason for an attribute that a host's own warning limit marks (not one of the rules: a host
// that offers a warning limit adds these itself).
HealthReason WarningLimitReason(const AttributeReading& attribute, int warningLimit);

// Adds reasons to an assessment, keeping the level the worst of all and the reasons worst first.
void AddReasons(HealthAssessment& assessment, const std::vector<HealthReason>& reasons);

// True for the counters of reallocated (5), reported uncorrectable (187), reallocation events (196),
// pending (197) and offline uncorrectable (198) sectors.
bool IsFailureCounter(std::uint8_t id);
// True for the self-test result codes (the status byte's high four bits) that mean the test ran
// and found a fault: 3 (fatal error) to 8 (handling damage). 1 and 2 are interruptions.
bool IsFailedSelfTestCode(std::uint8_t code);
// A counter's raw value read as a count, through its format (Format, else the built-in table's):
// the low word of raw16(raw16) (5 and 196 by default), the whole value of raw48. Not a count when
// raw16(raw16)'s other words are not zero, or when the count is above 65,535: drives keep other
// data in those bytes.
std::optional<std::uint64_t> CounterCount(const AttributeReading& attribute);

// "good", "caution", "bad", "unknown".
std::string_view LevelName(HealthLevel level);
// Stable names for scripts: "smart_status_failed", "prefail_at_threshold", ...
std::string_view RuleName(HealthRule rule);

}  // namespace ovix::health
