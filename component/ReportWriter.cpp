// SaveReport: the text report of the current drive, built from what the last refresh left in the
// component, written whole to a file; and the report's lines as a function of the sectors.
#include <string>

#include "OvixSmartCore.h"
#include "OvixSmartHost.h"
#include "OvixSmartU.h"
#include "ReportLines.h"
#include "ReportTables.h"
#include "SysUtils.h"

using namespace ovix::report;

namespace {

// A drive's text keeps its bytes in the report, except that a CR or LF, which would start a line
// of the drive's making, becomes a space. Real drives pad with spaces and never send either.
std::string Field(std::string text) {
  for (char& c : text) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return text;
}

}  // namespace

void OvixSmart::SaveReport(std::string FileName) {
  // The serial comes from the drive; the name makes a hostile one safe, so that it cannot turn
  // the generated name into a path elsewhere.
  if (FileName.empty()) FileName = OvixReportFileName(FSerial, Now());

  TStringList lines;
  ovix::core::AddReportLines(lines, {FModel, FSerial, FFirmware}, SmartData, SmartLimits, SmartLog, *AttributeNames);
  lines.SaveToFile(FileName);
}

void ovix::core::AddReportLines(TStringList& lines, const ReportIdentity& identity, const OvixSmartReport& data,
                                const OvixSmartLimits& limits, const OvixSmartLog& log, const TStringList& names) {
  lines.Add(std::string(kInformationBanner));
  lines.Add(std::string(kModelLabel) + Field(identity.Model));
  lines.Add(std::string(kSerialLabel) + Field(identity.Serial));
  lines.Add(std::string(kFirmwareLabel) + Field(identity.Firmware));
  lines.Add("");

  lines.Add(std::string(kDataBanner));
  AddGeneralValues(lines, data);
  lines.Add("");

  lines.Add(std::string(kRevisionLabel) + IntToStr(data.Revision));
  lines.Add(std::string(kAttributesTitle));
  lines.Add(std::string(kAttributeHeader));
  for (int position = 0; position < kOvixSmartSlotCount; ++position) {
    const OvixSmartValueInfo info = ValueInfo(data, limits, names, position);
    if (info.Id != 0) lines.Add(AttributeLine(info));
  }
  lines.Add("");

  AddErrorLogLines(lines, log);
  lines.Add("");
}
