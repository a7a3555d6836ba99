// Parses self-test schedules and finds the slot each one last came due at.
#include "SelfTestSchedule.h"

#include <array>
#include <charconv>
#include <string_view>
#include <vector>

namespace ovix::cli {

namespace {

// Turns KIND@SCHEDULE text into a checked schedule, and walks back day by day from a given time to
// the slot that came due last. The parser splits at '@' and then at '/', and a piece that fails a
// check ends in Refuse, which throws, so a returned schedule has a known kind and numbers in
// range. LatestSlot relies on that to find a match within its search. No state is kept between
// calls.
constexpr std::string_view kKinds[] = {"short", "extended", "conveyance"};
// The index is the week day number that Matches compares with the calendar's, so Sunday must stay
// first.
constexpr std::array<std::string_view, 7> kWeekDays = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
// Monthly slots are looked for this many days back: more than any month is
// long.
constexpr int kDaysBackForMonthly = 62;

[[noreturn]] void Refuse(const std::string &text, const std::string &why) {
  throw std::invalid_argument("invalid self-test schedule '" + text + "': " + why);
}

// Gives one part more than there are separators, empty parts included, so "daily/02:00/" has three
// parts and is refused as a daily schedule. The parts point into the caller's text, which must
// outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

// A plain decimal number within [low, high] (no sign, no blanks); -1 otherwise.
int NumberIn(std::string_view text, int low, int high) {
  int value = -1;
  if (text.empty() || text.size() > 2) return -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Parsing stops at the first non-digit, so "7x" yields 7 with the end short of the text;
  // comparing the end refuses it.
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) return -1;
  return value;
}

void ParseTimeOfDay(const std::string &text, std::string_view part, SelfTestSchedule &schedule) {
  const std::vector<std::string_view> fields = Split(part, ':');
  if (fields.size() != 2) Refuse(text, "the time must be HH:MM");
  schedule.Hour = NumberIn(fields[0], 0, 23);
  schedule.Minute = NumberIn(fields[1], 0, 59);
  if (schedule.Hour < 0 || schedule.Minute < 0 || fields[1].size() != 2)
    Refuse(text, "the time must be HH:MM, 00:00 to 23:59");
}

bool Matches(const SelfTestSchedule &schedule, const CivilTime &day) {
  switch (schedule.Period) {
    case SchedulePeriod::Daily:
      return true;
    case SchedulePeriod::Weekly:
      return day.WeekDay == schedule.WeekDay;
    case SchedulePeriod::Monthly:
      return day.Day == schedule.MonthDay;
  }
  return false;
}

}  // namespace

SelfTestSchedule ParseSelfTestSchedule(const std::string &text) {
  SelfTestSchedule schedule;
  schedule.Text = text;
  const std::size_t at = text.find('@');
  if (at == std::string::npos) Refuse(text, "expected KIND@SCHEDULE, for example short@daily/02:00");
  schedule.Kind = text.substr(0, at);
  bool knownKind = false;
  for (std::string_view kind : kKinds) knownKind |= (kind == schedule.Kind);
  if (!knownKind) Refuse(text, "the kind must be short, extended or conveyance");

  const std::vector<std::string_view> parts = Split(std::string_view(text).substr(at + 1), '/');
  if (parts[0] == "daily" && parts.size() == 2) {
    schedule.Period = SchedulePeriod::Daily;
  } else if (parts[0] == "weekly" && parts.size() == 3) {
    schedule.Period = SchedulePeriod::Weekly;
    // 0 is Sunday, so "not found" needs a value outside 0 to 6.
    schedule.WeekDay = -1;
    for (std::size_t day = 0; day < kWeekDays.size(); ++day) {
      if (kWeekDays[day] == parts[1]) schedule.WeekDay = static_cast<int>(day);
    }
    if (schedule.WeekDay < 0) Refuse(text, "the day must be mon, tue, wed, thu, fri, sat or sun");
  } else if (parts[0] == "monthly" && parts.size() == 3) {
    schedule.Period = SchedulePeriod::Monthly;
    schedule.MonthDay = NumberIn(parts[1], 1, 28);
    if (schedule.MonthDay < 0) Refuse(text, "the day of the month must be 1 to 28");
  } else {
    Refuse(text,
           "the schedule must be daily/HH:MM, weekly/DAY/HH:MM or "
           "monthly/D/HH:MM");
  }
  ParseTimeOfDay(text, parts.back(), schedule);
  return schedule;
}

EpochSeconds LatestSlot(const SelfTestSchedule &schedule, EpochSeconds now, const Calendar &calendar) {
  const CivilTime today = calendar.ToCivil(now);
  for (int back = 0; back <= kDaysBackForMonthly; ++back) {
    CivilTime candidate = today;
    // The day may drop to zero or below; FromCivil carries it into the month before. On 3 March, 5
    // days back is day -2, which is 26 February in a common year.
    candidate.Day -= back;
    candidate.Hour = schedule.Hour;
    candidate.Minute = schedule.Minute;
    candidate.Second = 0;
    const EpochSeconds slot = calendar.FromCivil(candidate);
    // At 01:30 a 02:00 slot of today is still ahead, so the search moves on to yesterday. A slot
    // equal to now counts as due.
    if (slot > now) continue;
    // The day as the calendar sees it after carrying over (week day, day of
    // month).
    if (Matches(schedule,
                calendar.ToCivil(calendar.FromCivil({candidate.Year, candidate.Month, candidate.Day, 12, 0, 0, 0})))) {
      // The candidate still holds today's week day and perhaps a day below 1, so the match is made
      // on a fresh conversion, taken at noon whatever the slot's hour.
      return slot;
    }
  }
  return 0;  // unreachable for valid schedules: every 62 days hold each day of
             // week and month
}

}  // namespace ovix::cli
