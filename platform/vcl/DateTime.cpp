// Local date and time as the framework counts it (days since 1899-12-30, time as the fraction)
// and its pattern formatting.
#include <time.h>

#include <array>
#include <cmath>
#include <cstdint>

#include "SysUtils.h"

namespace {

constexpr std::int64_t kMsPerDay = 86400000;

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct CivilDate {
  int year;
  int month;
  int day;
};

CivilDate CivilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2)), static_cast<int>(m),
          static_cast<int>(d)};
}

const std::int64_t kEpochDays = DaysFromCivil(1899, 12, 30);
// First and one-past-last day the framework can represent (0001-01-01 .. 9999-12-31).
const std::int64_t kFirstDay = DaysFromCivil(1, 1, 1) - kEpochDays;
const std::int64_t kEndDay = DaysFromCivil(10000, 1, 1) - kEpochDays;

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return kDays[static_cast<std::size_t>(month - 1)] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

struct DecodedDateTime {
  int year, yearOfCentury, month, day, hour, minute, second, millisecond;
};

// Whole days count toward zero and the time of day is the fraction's magnitude, so a negative
// value before 1899-12-30 still reads with a forward-running clock, as the framework has it.
DecodedDateTime Decode(TDateTime value) {
  if (!std::isfinite(value) || value < static_cast<double>(kFirstDay) - 1 ||
      value >= static_cast<double>(kEndDay)) {
    throw EConvertError("Invalid date and time value");
  }
  std::int64_t days = 0;
  std::int64_t ms = 0;
  if (value >= 0) {
    const auto total = static_cast<std::int64_t>(std::llround(value * static_cast<double>(kMsPerDay)));
    days = total / kMsPerDay;
    ms = total % kMsPerDay;
  } else {
    const double whole = std::trunc(value);
    days = static_cast<std::int64_t>(whole);
    ms = static_cast<std::int64_t>(std::llround((whole - value) * static_cast<double>(kMsPerDay)));
    if (ms == kMsPerDay) {
      ms = 0;
      --days;
    }
  }
  if (days < kFirstDay || days >= kEndDay) throw EConvertError("Invalid date and time value");
  const CivilDate date = CivilFromDays(days + kEpochDays);
  return {date.year,
          date.year % 100,
          date.month,
          date.day,
          static_cast<int>(ms / 3600000),
          static_cast<int>(ms / 60000 % 60),
          static_cast<int>(ms / 1000 % 60),
          static_cast<int>(ms % 1000)};
}

// A pattern names the decoded field it shows; m and mm show the month or, after an hour, the
// minute, so they carry both.
struct Pattern {
  const char* letters;  // lower case; matched case-insensitively, longest first
  int DecodedDateTime::*field;
  int width;  // zero-filled to this many digits
  int DecodedDateTime::*afterHour = nullptr;
};

using D = DecodedDateTime;
const Pattern kPatterns[] = {
    {"yyyy", &D::year, 4},
    {"yy", &D::yearOfCentury, 2},
    {"mm", &D::month, 2, &D::minute},
    {"m", &D::month, 1, &D::minute},
    {"dd", &D::day, 2},
    {"d", &D::day, 1},
    {"hh", &D::hour, 2},
    {"h", &D::hour, 1},
    {"nn", &D::minute, 2},
    {"n", &D::minute, 1},
    {"ss", &D::second, 2},
    {"s", &D::second, 1},
    {"zzz", &D::millisecond, 3},
    {"z", &D::millisecond, 1},
};

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

const Pattern* MatchPattern(const std::string& format, std::size_t pos) {
  for (const Pattern& pattern : kPatterns) {
    const std::string letters = pattern.letters;
    if (format.size() - pos < letters.size()) continue;
    bool matches = true;
    for (std::size_t i = 0; i < letters.size() && matches; ++i)
      matches = Lower(format[pos + i]) == letters[i];
    if (matches) return &pattern;
  }
  return nullptr;
}

std::string ZeroFilled(int value, int width) {
  std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) < width)
    digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
  return digits;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond) {
  const bool valid = year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
                     day <= DaysInMonth(year, month) && hour >= 0 && hour < 24 && minute >= 0 &&
                     minute < 60 && second >= 0 && second < 60 && millisecond >= 0 && millisecond < 1000;
  if (!valid) throw EConvertError("Invalid argument to date encode");
  const auto days = static_cast<double>(
      DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kEpochDays);
  const double time = static_cast<double>(((hour * 60 + minute) * 60 + second) * 1000 + millisecond) /
                      static_cast<double>(kMsPerDay);
  return days < 0 ? days - time : days + time;
}

TDateTime Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // localtime_r alone need not notice a changed time zone.
  tzset();
  tm local{};
#ifdef _WIN32
  localtime_s(&local, &now.tv_sec);  // the same call, arguments the other way round
#else
  localtime_r(&now.tv_sec, &local);
#endif
  return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                        // A leap second shows as the last second of its minute.
                        local.tm_sec > 59 ? 59 : local.tm_sec, static_cast<int>(now.tv_nsec / 1000000));
}

std::string FormatDateTime(const std::string& format, TDateTime dateTime) {
  const DecodedDateTime t = Decode(dateTime);
  std::string out;
  bool lastLetterWasHour = false;
  std::size_t pos = 0;
  while (pos < format.size()) {
    const char c = format[pos];
    if (c == '"' || c == '\'') {
      const std::size_t close = format.find(c, pos + 1);
      const std::size_t end = close == std::string::npos ? format.size() : close;
      out.append(format, pos + 1, end - pos - 1);
      pos = close == std::string::npos ? format.size() : close + 1;
      continue;
    }
    const Pattern* pattern = MatchPattern(format, pos);
    if (pattern == nullptr) {
      out += c;
      // Any letter, even one standing for itself, ends the "after an hour" context.
      if (IsLetter(c)) lastLetterWasHour = false;
      ++pos;
      continue;
    }
    const auto field =
        lastLetterWasHour && pattern->afterHour != nullptr ? pattern->afterHour : pattern->field;
    out += ZeroFilled(t.*field, pattern->width);
    lastLetterWasHour = pattern->field == &D::hour;
    pos += std::string(pattern->letters).size();
  }
  return out;
}
