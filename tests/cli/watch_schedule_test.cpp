// Self-test schedules: the syntax, its errors, and the slot each schedule last came due at.
#include <gtest/gtest.h>

#include "SelfTestSchedule.h"

namespace ovix::cli {
namespace {

// One UTC calendar serves both At, which builds the table's times, and LatestSlot, so the expected
// slots hold in whatever time zone the tests run.
const UtcCalendar kUtc;

// The two fields after the minute are always zero, so the table's times differ by whole minutes at
// the finest.
EpochSeconds At(int year, int month, int day, int hour, int minute) {
  return kUtc.FromCivil({year, month, day, hour, minute, 0, 0});
}

TEST(SelfTestScheduleSyntax, AcceptsTheDocumentedForms) {
  const SelfTestSchedule daily = ParseSelfTestSchedule("short@daily/02:00");
  EXPECT_EQ(daily.Kind, "short");
  EXPECT_EQ(daily.Period, SchedulePeriod::Daily);
  EXPECT_EQ(daily.Hour, 2);
  EXPECT_EQ(daily.Minute, 0);
  const SelfTestSchedule weekly = ParseSelfTestSchedule("extended@weekly/sun/03:30");
  EXPECT_EQ(weekly.Period, SchedulePeriod::Weekly);
  // Weekdays count from Sunday as 0.
  EXPECT_EQ(weekly.WeekDay, 0);
  EXPECT_EQ(weekly.Minute, 30);
  const SelfTestSchedule monthly = ParseSelfTestSchedule("conveyance@monthly/28/23:59");
  EXPECT_EQ(monthly.Period, SchedulePeriod::Monthly);
  EXPECT_EQ(monthly.MonthDay, 28);
  EXPECT_EQ(monthly.Text, "conveyance@monthly/28/23:59");
}

// Why is only a fragment of the expected message, so wording around it may change. The rows also
// pin which fault wins: "short@daily/02:00/x" has a valid time but one part too many, and is
// refused for its schedule, not its HH:MM.
TEST(SelfTestScheduleSyntax, RefusesAnythingElseNamingTheFault) {
  struct Case {
    const char* Text;
    const char* Why;
  };
  const Case kCases[] = {
      {"short", "KIND@SCHEDULE"},
      {"long@daily/02:00", "kind must be"},
      {"short@daily", "schedule must be"},
      {"short@hourly/02:00", "schedule must be"},
      {"short@daily/2:00x", "HH:MM"},
      {"short@daily/24:00", "HH:MM"},
      {"short@daily/02:60", "HH:MM"},
      {"short@daily/02:5", "HH:MM"},
      {"short@daily/-1:00", "HH:MM"},
      {"short@daily/02:00/x", "schedule must be"},
      {"short@weekly/sunday/02:00", "day must be"},
      {"short@weekly/02:00", "schedule must be"},
      {"short@monthly/29/02:00", "1 to 28"},
      {"short@monthly/0/02:00", "1 to 28"},
      {"short@monthly/+1/02:00", "1 to 28"},
      {"", "KIND@SCHEDULE"},
  };
  for (const Case& c : kCases) {
    try {
      // The call has to throw. ADD_FAILURE does not leave the loop, so one accepted text does not
      // hide the rows after it.
      ParseSelfTestSchedule(c.Text);
      ADD_FAILURE() << "accepted: " << c.Text;
    } catch (const std::invalid_argument& error) {
      EXPECT_NE(std::string(error.what()).find(c.Why), std::string::npos) << c.Text << ": " << error.what();
    }
  }
}

// A slot equal to now counts as due. 2026-12-16 is a Wednesday, so its last Sunday slot is on the
// 13th; on Sunday the 20th at 02:59 the 03:00 slot is still ahead, and the answer goes back a
// whole week to the 13th.
TEST(SelfTestScheduleSlots, LatestSlotAtOrBeforeNow) {
  struct Case {
    const char* Schedule;
    EpochSeconds Now;
    EpochSeconds Slot;
  };
  // 2026-12-14 is a Monday.
  const Case kCases[] = {
      {"short@daily/02:00", At(2026, 12, 16, 2, 0), At(2026, 12, 16, 2, 0)},   // exactly at the slot
      {"short@daily/02:00", At(2026, 12, 16, 1, 59), At(2026, 12, 15, 2, 0)},  // before today's slot
      {"short@daily/02:00", At(2027, 1, 1, 0, 30), At(2026, 12, 31, 2, 0)},    // across a year
      {"extended@weekly/sun/03:00", At(2026, 12, 16, 12, 0), At(2026, 12, 13, 3, 0)},
      {"extended@weekly/sun/03:00", At(2026, 12, 20, 3, 0), At(2026, 12, 20, 3, 0)},
      {"extended@weekly/sun/03:00", At(2026, 12, 20, 2, 59), At(2026, 12, 13, 3, 0)},
      {"extended@weekly/mon/00:00", At(2026, 12, 14, 0, 0), At(2026, 12, 14, 0, 0)},
      {"conveyance@monthly/1/04:30", At(2026, 12, 16, 0, 0), At(2026, 12, 1, 4, 30)},
      {"conveyance@monthly/1/04:30", At(2026, 12, 1, 4, 29), At(2026, 11, 1, 4, 30)},
      {"conveyance@monthly/28/00:00", At(2027, 3, 1, 0, 0), At(2027, 2, 28, 0, 0)},  // February
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(LatestSlot(ParseSelfTestSchedule(c.Schedule), c.Now, kUtc), c.Slot) << c.Schedule << " at " << c.Now;
  }
}

}  // namespace
}  // namespace ovix::cli
