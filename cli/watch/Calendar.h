// Wall-clock calendars for the self-test schedule: the machine's local time in
// use, UTC in tests, so that a simulated week gives the same slots on every
// machine.
#pragma once

#include <cstdint>

namespace ovix::cli {

// Seconds since 1970-01-01 00:00 UTC.
using EpochSeconds = std::int64_t;

struct CivilTime {
  int Year = 1970;
  int Month = 1;  // 1..12
  int Day = 1;    // 1..31
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  int WeekDay = 4;  // 0 = Sunday
};

class Calendar {
 public:
  virtual ~Calendar() = default;
  virtual CivilTime ToCivil(EpochSeconds time) const = 0;
  // Fields outside their range carry over (day 0 is the last day of the month
  // before); a local time that a clock change skips is moved past the gap.
  virtual EpochSeconds FromCivil(const CivilTime &civil) const = 0;
};

class LocalCalendar : public Calendar {
 public:
  CivilTime ToCivil(EpochSeconds time) const override;
  EpochSeconds FromCivil(const CivilTime &civil) const override;
};

class UtcCalendar : public Calendar {
 public:
  CivilTime ToCivil(EpochSeconds time) const override;
  EpochSeconds FromCivil(const CivilTime &civil) const override;
};

}  // namespace ovix::cli
