// Date-time values (days since 1899-12-30) and their pattern formatting.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <cmath>
#include <limits>
#include <string>

#include "SysUtils.h"

namespace {

// Checks how calendar fields become a TDateTime, how such a value becomes text, and what Now
// returns. The encode tests matter to the rest, because the formatting and clock tests build their
// inputs and bounds with EncodeDateTime. The clock tests read the real time, and the last one
// changes the TZ variable of the whole process through SetTimeZone and puts it back, so no other
// thread should use local time meanwhile.
TEST(DateTimeTest, EncodeCountsDaysFromTheFrameworkEpoch) {
  EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 30, 0, 0, 0, 0), 0.0);
  EXPECT_DOUBLE_EQ(EncodeDateTime(1900, 1, 1, 0, 0, 0, 0), 2.0);
  EXPECT_DOUBLE_EQ(EncodeDateTime(2000, 1, 1, 12, 0, 0, 0), 36526.5);
  // The whole part -1 is the day and the size of the fraction, 6/24 = 0.25, is the time. The
  // result is therefore -1 - 0.25, not -1 + 0.25 = -0.75.
  EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);  // time counts forward below 0
}

TEST(DateTimeTest, EncodeRejectsDatesThatDoNotExist) {
  // Columns run from year down to millisecond. Each row has a single field out of range, so it
  // fails to throw as soon as the check for that field is missing.
  const int kBad[][7] = {
      {2026, 2, 29, 0, 0, 0, 0}, {2026, 13, 1, 0, 0, 0, 0},   {2026, 0, 1, 0, 0, 0, 0},
      {2026, 4, 31, 0, 0, 0, 0}, {2026, 1, 1, 24, 0, 0, 0},   {2026, 1, 1, 0, 60, 0, 0},
      {2026, 1, 1, 0, 0, 60, 0}, {2026, 1, 1, 0, 0, 0, 1000}, {0, 1, 1, 0, 0, 0, 0},
      {10000, 1, 1, 0, 0, 0, 0}, {2026, 1, 0, 0, 0, 0, 0},    {2026, 1, 1, -1, 0, 0, 0},
  };
  for (const auto& d : kBad) {
    EXPECT_THROW(EncodeDateTime(d[0], d[1], d[2], d[3], d[4], d[5], d[6]), EConvertError)
        << d[0] << "-" << d[1] << "-" << d[2] << " " << d[3] << ":" << d[4] << ":" << d[5] << "." << d[6];
  }
  // The accepted side of the limits: a leap day together with the largest value of every time
  // field.
  EXPECT_NO_THROW(EncodeDateTime(2024, 2, 29, 23, 59, 59, 999));
  try {
    EncodeDateTime(2026, 2, 30, 0, 0, 0, 0);
  } catch (const EConvertError& error) {
    EXPECT_STREQ(error.what(), "Invalid argument to date encode");
  }
}

TEST(DateTimeTest, FormatDateTimePatterns) {
  // Hour, minute and second have one digit, so padding shows, and month 12 differs from minute 7,
  // which tells the two readings of mm apart.
  const TDateTime kMorning = EncodeDateTime(2026, 12, 16, 3, 7, 9, 45);
  const TDateTime kEvening = EncodeDateTime(2005, 3, 4, 23, 59, 58, 999);
  struct Case {
    const char* format;
    TDateTime value;
    const char* text;
  };
  // An octal escape ends after three digits, so \3442026 is one byte followed by 2026. A
  // hexadecimal escape would swallow the digits after it.
  const Case kCases[] = {
      {"yyyymmdd-hhnn - ", kMorning, "20261216-0307 - "},
      {"yyyymmdd-hhnn - ", kEvening, "20050304-2359 - "},
      {"yyyy-mm-dd hh:nn:ss.zzz", kMorning, "2026-12-16 03:07:09.045"},
      {"yy/m/d h:n:s.z", kEvening, "05/3/4 23:59:58.999"},
      {"d.m.yy", kMorning, "16.12.26"},
      {"hh:mm", kMorning, "03:07"},  // m after an hour is the minute
      {"h:mm", kEvening, "23:59"},
      {"hh mm", kMorning, "03 07"},  // also with other characters between them
      {"mm hh", kMorning, "12 03"},  // before the hour it is the month
      {"hhxmm", kMorning, "03x12"},  // another letter ends the hour context
      {"YYYY-MM-DD HH:NN", kMorning, "2026-12-16 03:07"},
      {"ddd", kMorning, "1616"},  // longer runs split greedily
      {"'yyyy' \"mm\" yyyy", kMorning, "yyyy mm 2026"},
      {"'it''s'", kMorning, "its"},  // two quoted parts back to back
      {"'unterminated yyyy", kMorning, "unterminated yyyy"},
      {"", kMorning, ""},
      {"report of yyyy", kMorning, "report of 2026"},
      {"\344yyyy", kMorning, "\3442026"},
  };
  for (const Case& c : kCases) EXPECT_EQ(FormatDateTime(c.format, c.value), c.text) << c.format;
}

// A day has 86400000 ms, so the value lies 0.4 ms before midnight. Rounding has to come before the
// split into date and time, or the carry could not reach the day, month and year.
TEST(DateTimeTest, FormatRoundsToTheMillisecondAndCarries) {
  // Half a millisecond before midnight rounds up into the next day.
  const TDateTime justBefore = EncodeDateTime(2026, 12, 31, 0, 0, 0, 0) + 1.0 - 0.4 / 86400000.0;
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", justBefore), "2027-01-01 00:00:00.000");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", -1.25), "1899-12-29 06:00");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd", EncodeDateTime(1, 1, 1, 0, 0, 0, 0)), "0001-01-01");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd", EncodeDateTime(9999, 12, 31, 23, 59, 59, 999)), "9999-12-31");
}

TEST(DateTimeTest, FormatRejectsValuesOutsideTheCalendar) {
  const double kInfinity = std::numeric_limits<double>::infinity();
  // Day 2958465 is 9999-12-31, so 2958466 is the first day past the calendar. NaN compares false
  // with any bound, so a check that only asks "too small or too large" would let it through.
  for (double bad : {std::nan(""), kInfinity, -kInfinity, 1e300, -1e300, 2958466.0, -693595.0}) {
    EXPECT_THROW(FormatDateTime("yyyy", bad), EConvertError) << bad;
  }
}

// The C library's calls under their POSIX names and their Windows ones.
void LocalTime(const time_t* when, tm* local) {
#ifdef _WIN32
  // The Windows call takes the result first, the POSIX one takes it last.
  localtime_s(local, when);
#else
  localtime_r(when, local);
#endif
}

void SetTimeZone(const char* zone) {
#ifdef _WIN32
  _putenv_s("TZ", zone != nullptr ? zone : "");
#else
  // Null stands for a variable that did not exist, which setenv cannot express, so it is removed
  // instead.
  if (zone != nullptr) {
    setenv("TZ", zone, 1);
  } else {
    unsetenv("TZ");
  }
#endif
}

TEST(DateTimeTest, NowIsTheLocalTime) {
  const time_t before = time(nullptr);
  const TDateTime now = Now();
  const time_t after = time(nullptr);
  tm local{};
  LocalTime(&before, &local);
  // time() counts whole seconds, so the bounds are widened to .000 of the first second and .999 of
  // the last. A leap second, 60, is lowered to 59 because EncodeDateTime rejects it.
  const TDateTime low = EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                       local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec, 0);
  LocalTime(&after, &local);
  const TDateTime high = EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                        local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec, 999);
  EXPECT_GE(now, low);
  EXPECT_LE(now, high);
}

TEST(DateTimeTest, NowFollowsAChangedTimeZone) {
  const char* previous = getenv("TZ");
  // Copied because changing the environment may invalidate the pointer from getenv. Afterwards
  // that pointer is only compared with null.
  const std::string saved = previous != nullptr ? previous : "";
  SetTimeZone("UTC0");
  const TDateTime utc = Now();
  // POSIX gives the offset to add to local time to reach UTC, hence the minus sign for a zone
  // ahead of it.
  SetTimeZone("EST-5");  // five hours ahead of UTC (a three-letter name, as Windows' C library wants)
  const TDateTime east = Now();
  SetTimeZone(previous != nullptr ? saved.c_str() : nullptr);
  // Makes the C library read the restored variable again, so later tests do not stay in the
  // changed zone.
  tzset();
  // The difference in days times 24 gives hours. The tolerance of 0.01 hours, 36 seconds, covers
  // the time between the two calls to Now.
  EXPECT_NEAR((east - utc) * 24.0, 5.0, 0.01);
}

}  // namespace
