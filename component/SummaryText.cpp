// AsString: the attribute table as 30 comma-separated lines of name, value, worst value, limit
// and raw value, one per slot, empty for an empty slot.
#include <string>

#include "OvixSmartU.h"
#include "ReportTables.h"
#include "SysUtils.h"

using namespace ovix::report;

// The framework's comma text does the quoting: names with spaces are quoted, numbers stay bare.
std::string OvixSmart::AsString() {
  TStringList lines;
  for (int position = 0; position < kOvixSmartSlotCount; ++position) {
    const OvixSmartValueInfo* info = GetSmartValueInfo(position);
    if (info->Id == 0) {
      lines.Add("");
      continue;
    }
    TStringList fields;
    fields.Add(info->Name.empty() ? std::string(kVendorSpecificName) + IntToStr(info->Id) : info->Name);
    fields.Add(IntToStr(info->Value));
    fields.Add(IntToStr(info->Worst));
    fields.Add(IntToStr(info->Limit));
    fields.Add(IntToStr(info->Raw));
    lines.Add(fields.GetCommaText());
  }
  return lines.GetText();
}
