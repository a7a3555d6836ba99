// Scheduled self-tests: the KIND@SCHEDULE syntax of `watch --self-test` and the
// slot a schedule last came due at.
//
//   KIND      short | extended | conveyance
//   SCHEDULE  daily/HH:MM | weekly/DAY/HH:MM | monthly/D/HH:MM
//   DAY       mon tue wed thu fri sat sun;  D 1..28 (a day every month has);
//   local time
//
// Examples: short@daily/02:00, extended@weekly/sun/03:00,
// conveyance@monthly/1/04:30.
#pragma once

#include <stdexcept>
#include <string>

#include "Calendar.h"

namespace ovix::cli {

enum class SchedulePeriod { Daily, Weekly, Monthly };

struct SelfTestSchedule {
  std::string Kind;  // short, extended or conveyance
  SchedulePeriod Period = SchedulePeriod::Daily;
  int WeekDay = 0;   // weekly: 0 = Sunday
  int MonthDay = 1;  // monthly
  int Hour = 0;
  int Minute = 0;
  std::string Text;  // as written on the command line
};

// Throws std::invalid_argument naming what is wrong.
SelfTestSchedule ParseSelfTestSchedule(const std::string &text);

// The latest time at or before `now` at which the schedule came due.
EpochSeconds LatestSlot(const SelfTestSchedule &schedule, EpochSeconds now, const Calendar &calendar);

}  // namespace ovix::cli
