// The fixed-column lines of one logged error: command registers with their timestamp, the
// registers after the error, and the device state.
#include <string>

#include "ReportLines.h"
#include "ReportTables.h"
#include "SysUtils.h"

namespace ovix::report {

// Milliseconds shown as seconds with three decimals, with no digit before the point under one
// second (".007"), right-aligned under the "Timestamp" heading.
std::string LogTimestampText(std::uint32_t milliseconds) {
  constexpr std::size_t kDecimals = 3;
  std::string text = IntToStr(milliseconds);
  if (text.size() < kDecimals) text.insert(0, kDecimals - text.size(), '0');
  text.insert(text.size() - kDecimals, 1, '.');
  InsertSpacesAt(text, 1, kTimestampWidth);
  return text;
}

std::string LogCommandLine(const OvixSmartLogCommand& command) {
  const std::uint8_t registers[] = {command.DeviceControl, command.Features, command.SectorCount,
                                    command.LbaLow,        command.LbaMid,   command.LbaHigh,
                                    command.Device,        command.Command};
  std::string line;
  for (std::uint8_t value : registers) {
    line += Hex2(value);
    line += ' ';
  }
  line += LogTimestampText(command.Timestamp);
  return line;
}

std::string LogRegisterLine(const OvixSmartLogError& error) {
  const std::uint8_t registers[] = {error.Error,   error.SectorCount, error.LbaLow, error.LbaMid,
                                    error.LbaHigh, error.Device,      error.Status};
  std::string line;
  for (std::uint8_t value : registers) {
    if (!line.empty()) line += ' ';
    line += Hex2(value);
  }
  return line;
}

std::string_view DeviceStateText(std::uint8_t state) { return kDeviceStateTexts[state & 0x0F]; }

}  // namespace ovix::report
