// The component's pure computations over sectors: slot decoding, the two tests, the summary text
// and change detection.
#include "OvixSmartCore.h"

#include "AttributeEvaluation.h"
#include "AttributeNames.h"
#include "ReportTables.h"
#include "SysUtils.h"

namespace ovix::core {
namespace {

// The raw field is stored low byte first; only its four low bytes are kept.
std::uint32_t LowRaw(const OvixSmartValue& entry) {
  std::uint32_t raw = 0;
  for (int i = 3; i >= 0; --i) raw = (raw << 8) | entry.Raw[i];
  return raw;
}

}  // namespace

const TStringList& AttributeNameTable() {
  static TStringList names;
  static const bool filled = (AppendAttributeNames(names), true);  // once, however many threads ask
  static_cast<void>(filled);
  return names;
}

OvixSmartValueInfo ValueInfo(const OvixSmartReport& data, const OvixSmartLimits& limits, const TStringList& names,
                             int slot) {
  const OvixSmartValue& entry = data.Values[slot];
  OvixSmartValueInfo info;
  info.Id = entry.Id;
  info.PreFail = (entry.Flags & 1u) != 0;
  info.Value = entry.Value;
  info.Worst = entry.Worst;
  info.Limit = limits.Thresholds[slot].Threshold;
  info.Raw = LowRaw(entry);
  info.Name = names.Get(entry.Id);
  return info;
}

bool FullRange(const OvixSmartReport& data) { return IsFullRange(data); }

SlotTests TestSlot(const OvixSmartValueInfo& info, bool fullRange, int warningLimit) {
  return {IsBelowWarning(info, fullRange, warningLimit), IsBelowLimit(info, fullRange)};
}

// The framework's comma text does the quoting: names with spaces are quoted, numbers stay bare.
std::string SummaryText(const OvixSmartReport& data, const OvixSmartLimits& limits, const TStringList& names) {
  TStringList lines;
  for (int position = 0; position < kOvixSmartSlotCount; ++position) {
    const OvixSmartValueInfo info = ValueInfo(data, limits, names, position);
    if (info.Id == 0) {
      lines.Add("");
      continue;
    }
    TStringList fields;
    fields.Add(info.Name.empty() ? std::string(ovix::report::kVendorSpecificName) + IntToStr(info.Id) : info.Name);
    fields.Add(IntToStr(info.Value));
    fields.Add(IntToStr(info.Worst));
    fields.Add(IntToStr(info.Limit));
    fields.Add(IntToStr(info.Raw));
    lines.Add(fields.GetCommaText());
  }
  return lines.GetText();
}

ChangeList DetectChanges(const std::vector<OvixSmartValue>& last, const OvixSmartReport& current) {
  ChangeList changes;
  if (last.empty() || last.size() > static_cast<std::size_t>(kOvixSmartSlotCount)) return changes;
  changes.Comparable = true;
  for (std::size_t i = 0; i < last.size(); ++i) {
    const OvixSmartValue& before = last[i];
    const OvixSmartValue& now = current.Values[i];
    if (before.Id == 0 || now.Id == 0) continue;
    if (before.Id != now.Id || before.Value != now.Value) changes.Positions.push_back(static_cast<int>(i));
  }
  return changes;
}

}  // namespace ovix::core
