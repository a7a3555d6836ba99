// SaveReport: the text report of the current drive, built from what the last refresh left in the
// component, written whole to a file.
#include <string>

#include "OvixSmartU.h"
#include "ReportLines.h"
#include "ReportTables.h"
#include "SafeFileName.h"
#include "SysUtils.h"

using namespace ovix::report;

namespace {

// The serial comes from the drive; made safe, a hostile one cannot turn the generated name into
// a path elsewhere, and an ordinary one passes unchanged.
std::string GeneratedReportName(const std::string& serial) {
  return FormatDateTime("yyyymmdd-hhnn - ", Now()) + SafeFileNameComponent(serial) + ".txt";
}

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
  if (FileName.empty()) FileName = GeneratedReportName(FSerial);

  TStringList lines;
  lines.Add(std::string(kInformationBanner));
  lines.Add(std::string(kModelLabel) + Field(FModel));
  lines.Add(std::string(kSerialLabel) + Field(FSerial));
  lines.Add(std::string(kFirmwareLabel) + Field(FFirmware));
  lines.Add("");

  lines.Add(std::string(kDataBanner));
  AddGeneralValues(lines, *SmartData);
  lines.Add("");

  lines.Add(std::string(kRevisionLabel) + IntToStr(SmartData->Revision));
  lines.Add(std::string(kAttributesTitle));
  lines.Add(std::string(kAttributeHeader));
  for (int position = 0; position < kAttributeSlots; ++position) {
    const OvixSmartValueInfo* info = GetSmartValueInfo(position);
    if (info->Id != 0) lines.Add(AttributeLine(*info));
  }
  lines.Add("");

  AddErrorLogSection(&lines, SmartLog);
  lines.Add("");

  lines.SaveToFile(FileName);
}
