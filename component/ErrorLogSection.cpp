// The report's error-log section: the log version, the device's error count, the register
// legend and a block for each of the most recent logged errors.
#include <algorithm>
#include <string>

#include "OvixSmartCore.h"
#include "OvixSmartU.h"
#include "ReportLines.h"
#include "ReportTables.h"
#include "SysUtils.h"

namespace {

using namespace ovix::report;

void AddErrorBlock(TStringList& lines, const OvixSmartLogEntry& entry, unsigned number) {
  const OvixSmartLogError& error = entry.Error;
  lines.Add(std::string(kErrorLabel) + IntToStr(number) + std::string(kErrorLifetimeLabel) +
            IntToStr(error.LifeTimestamp) + std::string(kErrorLifetimeUnit));
  lines.Add(std::string(kErrorStateLabel) + std::string(DeviceStateText(error.State)));
  for (std::string_view line : kErrorBlockCommandsHead) lines.Add(std::string(line));
  for (const OvixSmartLogCommand& command : entry.Commands) lines.Add(LogCommandLine(command));
  for (std::string_view line : kErrorBlockRegistersHead) lines.Add(std::string(line));
  lines.Add(LogRegisterLine(error));
  lines.Add("");
}

}  // namespace

// Index (the entry of the most recent error) is deliberately not consulted: the entries are
// printed from the count alone, newest assumed last, as the log has always been read here.
void ovix::core::AddErrorLogLines(TStringList& lines, const OvixSmartLog& log) {
  lines.Add(std::string(kLogVersionLabel) + IntToStr(log.Version));
  const unsigned count = log.DeviceErrorCount;
  if (count == 0) {
    lines.Add(std::string(kNoErrorsLogged));
    return;
  }
  lines.Add(std::string(kErrorCountLabel) + IntToStr(count) + std::string(kErrorCountNote));
  for (std::string_view line : kLogLegend) lines.Add(std::string(line));

  const int shown = static_cast<int>(std::min<unsigned>(count, kLoggedEntries));
  unsigned number = count;
  for (int position = shown - 1; position >= 0; --position) {
    AddErrorBlock(lines, log.Entries[position], number--);
  }
}

void OvixSmart::AddErrorLogSection(TStringList* Lines, const OvixSmartLog* Log) {
  ovix::core::AddErrorLogLines(*Lines, *Log);
}
