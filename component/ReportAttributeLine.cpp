// Number forms and column padding of the report, and the attribute-table row built with them.
#include <string>

#include "ReportLines.h"
#include "ReportTables.h"
#include "SysUtils.h"

namespace ovix::report {

std::string Hex2(unsigned value) { return IntToHex(value, 2); }
std::string Hex4(unsigned value) { return IntToHex(value, 4); }

void InsertSpacesAt(std::string& line, std::size_t column, std::size_t length) {
  if (line.size() >= length) return;
  const std::size_t at = column - 1 < line.size() ? column - 1 : line.size();
  line.insert(at, length - line.size(), ' ');
}

// Each number is appended after one space and then pushed right until it ends in its column;
// the names are short enough that the name columns never overflow.
std::string AttributeLine(const OvixSmartValueInfo& info) {
  std::string line = IntToStr(info.Id);
  InsertSpacesAt(line, 1, kIdWidth);
  line += ' ';
  line += info.Name;
  if (line.size() < kNameColumnsEnd) line.append(kNameColumnsEnd - line.size(), ' ');

  struct Column {
    std::uint32_t Number;
    std::size_t InsertColumn;
    std::size_t End;
  };
  const Column columns[] = {
      {info.Value, kNameColumnsEnd + 1, kValueEnd},
      {info.Worst, kValueEnd + 1, kWorstEnd},
      {info.Limit, kWorstEnd + 2, kLimitEnd},
  };
  for (const Column& column : columns) {
    line += ' ';
    line += IntToStr(column.Number);
    InsertSpacesAt(line, column.InsertColumn, column.End);
  }

  line += ' ';
  line += info.PreFail ? kPreFailText : kOldAgeText;
  line += IntToStr(info.Raw);
  return line;
}

}  // namespace ovix::report
