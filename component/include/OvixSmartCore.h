// What the component computes from the sectors a read returns, as pure functions: the decoded
// view of a slot, the full-range rule and the two tests, the text report's lines, the summary text,
// the error-log section and change detection. The component calls them on what it holds; a host
// that reads drives another way calls them on its own copies of the same sectors, so both give
// the same results byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Classes.h"
#include "OvixSmartRecords.h"
#include "OvixSmartU.h"

namespace ovix::core {

// The attribute-name table as the component fills its own: 256 entries, one per ID, "" where the
// component names none. A host without a component passes this one.
const TStringList& AttributeNameTable();

// The decoded view of slot 0..29 of a data sector with its thresholds, named from `names`.
OvixSmartValueInfo ValueInfo(const OvixSmartReport& data, const OvixSmartLimits& limits, const TStringList& names,
                             int slot);

// Drives that count 253 as perfect show some value above 252.
bool FullRange(const OvixSmartReport& data);

// The warning and limit tests of one slot, as the component's events judge them.
struct SlotTests {
  bool BelowWarning = false;
  bool BelowThreshold = false;
};
SlotTests TestSlot(const OvixSmartValueInfo& info, bool fullRange, int warningLimit);

// The identification lines of a report: the drive's texts as it gave them.
struct ReportIdentity {
  std::string Model;
  std::string Serial;
  std::string Firmware;
};

// Every line of the text report, in order.
void AddReportLines(TStringList& lines, const ReportIdentity& identity, const OvixSmartReport& data,
                    const OvixSmartLimits& limits, const OvixSmartLog& log, const TStringList& names);
// The report's error-log section.
void AddErrorLogLines(TStringList& lines, const OvixSmartLog& log);

// The attribute table as 30 comma-separated lines.
std::string SummaryText(const OvixSmartReport& data, const OvixSmartLimits& limits, const TStringList& names);

// The text of a self-test status byte (the data sector's byte 363): "OK: No error or never run",
// ..., "In Progress: 40" with the percentage remaining.
std::string SelfTestStatusText(std::uint8_t status);

// Change detection against remembered values, paired by position: the positions whose ID or
// value changed (both entries non-empty). `comparable` is false when nothing was remembered or
// more entries than a drive has slots.
struct ChangeList {
  bool Comparable = false;
  std::vector<int> Positions;
};
ChangeList DetectChanges(const std::vector<OvixSmartValue>& last, const OvixSmartReport& current);

}  // namespace ovix::core
