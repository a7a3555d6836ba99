// The report's general S.M.A.R.T. values: status and capability bytes of the data sector with
// their explanation lines, and the polling times.
#include <string>

#include "ReportLines.h"
#include "ReportTables.h"
#include "SysUtils.h"

namespace ovix::report {
namespace {

std::string Joined(std::string_view label, const std::string& value, std::string_view tail) {
  std::string line(label);
  line += value;
  line += tail;
  return line;
}

template <typename Table>
void AddBitLines(TStringList& lines, const Table& table, unsigned value) {
  for (const BitText& text : table) {
    if (((value & text.Mask) != 0) == text.WhenSet) lines.Add(std::string(text.Line));
  }
}

}  // namespace

std::string_view OfflineStatusText(std::uint8_t status) {
  for (const CodeText& text : kOfflineStatusTexts) {
    if (text.Code == status) return text.Line;
  }
  return kOfflineStatusReserved;
}

void AddSelfTestStatusLines(TStringList& lines, std::uint8_t status) {
  if (status == 0) {
    for (std::string_view line : kSelfTestNeverRunLines) lines.Add(std::string(line));
    return;
  }
  // A low nibble above 9 is not a percentage the drive should report; it is shown as the
  // character that follows '9' in the code table, as it always has been.
  std::string remaining(kSelfTestRemainingTemplate);
  remaining[0] = static_cast<char>(0x30 + (status & 0x0F));
  lines.Add(std::string(kSelfTestRemainingLabel) + remaining);
  lines.Add(std::string(kSelfTestStatusTexts[status >> 4]));
}

void AddOfflineCapabilityLines(TStringList& lines, std::uint8_t capability) {
  AddBitLines(lines, kOfflineCapabilityTexts, capability);
}

void AddSmartCapabilityLines(TStringList& lines, std::uint16_t capability) {
  AddBitLines(lines, kSmartCapabilityTexts, capability);
}

void AddGeneralValues(TStringList& lines, const OvixSmartReport& data) {
  lines.Add(std::string(kGeneralValuesTitle));
  lines.Add(Joined(kOfflineStatusLabel, Hex2(data.OfflineStatus), ")"));
  lines.Add(std::string(OfflineStatusText(data.OfflineStatus)));
  lines.Add(Joined(kSelfTestStatusLabel, Hex2(data.SelfTestStatus), ")"));
  AddSelfTestStatusLines(lines, data.SelfTestStatus);
  lines.Add(Joined(kOfflineTimeLabel, IntToStr(data.OfflineTime), kOfflineTimeUnit));
  lines.Add(Joined(kOfflineCapabilityLabel, Hex2(data.OfflineCapability), ")"));
  AddOfflineCapabilityLines(lines, data.OfflineCapability);
  lines.Add(Joined(kSmartCapabilityLabel, Hex4(data.SmartCapability), ")"));
  AddSmartCapabilityLines(lines, data.SmartCapability);
  lines.Add(Joined(kErrorLogCapabilityLabel, Hex2(data.ErrorLogCapability), ")"));
  AddBitLines(lines, kErrorLogCapabilityTexts, data.ErrorLogCapability);
  lines.Add(Joined(kShortPollLabel, IntToStr(data.ShortPollTime), kPollUnit));
  lines.Add(Joined(kExtendedPollLabel, IntToStr(data.ExtendedPollTime), kPollUnit));
}

}  // namespace ovix::report
