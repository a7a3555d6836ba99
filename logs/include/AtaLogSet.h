// Every log of one drive read, decoded: for each, the log, or in one line why it is not shown (the
// drive does not keep it, the path to the drive cannot carry it, the drive refused it, or what it
// gave was refused).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DeviceStatistics.h"
#include "DriveReading.h"
#include "ExtendedErrorLog.h"
#include "LogDirectory.h"
#include "PhyEventCounters.h"
#include "SctStatus.h"
#include "SctTemperatureHistory.h"
#include "SelectiveSelfTestLog.h"

namespace ovix::logs {

enum class LogState : std::uint8_t {
  NotAsked,    // the read did not ask for it
  Shown,       // read and decoded
  NotKept,     // the drive does not keep it
  NotCarried,  // the path to the drive cannot carry the command that reads it
  Failed,      // the drive refused the read, or the read was lost
  Refused,     // what the drive gave does not hold together (see Why)
};

template <typename Log>
struct LogPart {
  LogState State = LogState::NotAsked;
  std::string Why;  // for the states but Shown and NotAsked
  std::optional<Log> Value;
};

struct ErcTimers {
  std::uint16_t Read = 0;   // 100 ms units, 0 disabled
  std::uint16_t Write = 0;
};

struct DeviceStatisticsLog {
  std::vector<std::uint8_t> Listed;     // the pages page 00h lists
  std::vector<StatisticsPage> Pages;    // those read and decoded
  std::vector<std::string> PageRefusals;  // one line for each page that was not
};

struct AtaLogSet {
  LogPart<LogDirectory> SmartDirectory;
  LogPart<LogDirectory> GeneralPurposeDirectory;
  LogPart<ExtendedErrorLog> ExtendedErrors;
  LogPart<SelectiveSelfTestLog> Selective;
  LogPart<SctStatus> Sct;
  LogPart<SctTemperatureHistory> TemperatureHistory;
  LogPart<ErcTimers> Erc;
  LogPart<DeviceStatisticsLog> Statistics;
  LogPart<PhyEventCounters> PhyEvents;
};

// Decodes what the reading holds. `plainErrorLba`: the drive database says this firmware stores
// the extended error log's LBAs as plain numbers.
AtaLogSet DecodeAtaLogs(const drives::AtaReading& reading, bool plainErrorLba = false);

// "not kept by the drive", "not carried by the path to the drive: …": the one line of a part that
// is not shown; empty for a shown one.
std::string NotShownText(LogState state, const std::string& why);

}  // namespace ovix::logs
