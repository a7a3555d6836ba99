// smartd's attribute log (its -A option): one line per check, "YYYY-MM-DD HH:MM:SS;" and then
// "ID;VALUE;RAW;" for each attribute (a tab or spaces may stand before each group).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "OvixHistory.h"

namespace ovix::history {

struct CivilTime {
  int Year = 0;
  int Month = 0;
  int Day = 0;
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
};

struct SmartdAttribute {
  int Id = 0;  // 1..255
  int Value = 0;  // the normalised value, 0..255
  std::uint64_t Raw = 0;  // 48 bits
};

struct SmartdLine {
  std::size_t Number = 0;  // 1-based line number in the file
  CivilTime Time;
  std::vector<SmartdAttribute> Attributes;
};

struct SmartdLog {
  std::vector<SmartdLine> Lines;
  std::vector<std::string> Problems;  // "line 7: ...": a malformed line, skipped
};

// Reads the whole log; blank lines are skipped quietly, malformed ones named in Problems.
SmartdLog ParseSmartdAttributeLog(std::string_view text);

// smartd names its logs PREFIX + "MODEL-SERIAL.ata.csv" (blanks as underscores): the model and the
// serial from such a name (the serial after the last '-', or `serial` when the name ends with it, as a
// serial with a dash in it needs); empty when the name is not of that form.
DriveIdentity IdentityFromSmartdFileName(std::string_view path, std::string_view serial = {});

}  // namespace ovix::history
