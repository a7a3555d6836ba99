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

}  // namespace

void OvixSmart::SaveReport(std::string FileName) {
  if (FileName.empty()) FileName = GeneratedReportName(FSerial);

  TStringList lines;
  lines.Add(std::string(kInformationBanner));
  lines.Add(std::string(kModelLabel) + FModel);
  lines.Add(std::string(kSerialLabel) + FSerial);
  lines.Add(std::string(kFirmwareLabel) + FFirmware);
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
