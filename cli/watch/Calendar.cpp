// Local and UTC calendars over the C library's broken-down time.
#include "Calendar.h"

#include <ctime>

namespace ovix::cli {

namespace {

CivilTime FromTm(const std::tm &tm) {
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_wday};
}

// The C library's thread-safe conversions: POSIX names, and Windows' own (arguments the other way
// round, and _mkgmtime for timegm).
void LocalTm(std::time_t t, std::tm &tm) {
#ifdef _WIN32
  localtime_s(&tm, &t);
#else
  localtime_r(&t, &tm);
#endif
}

void UtcTm(std::time_t t, std::tm &tm) {
#ifdef _WIN32
  gmtime_s(&tm, &t);
#else
  gmtime_r(&t, &tm);
#endif
}

std::time_t UtcTime(std::tm &tm) {
#ifdef _WIN32
  return _mkgmtime(&tm);
#else
  return timegm(&tm);
#endif
}

std::tm ToTm(const CivilTime &civil) {
  std::tm tm{};
  tm.tm_year = civil.Year - 1900;
  tm.tm_mon = civil.Month - 1;
  tm.tm_mday = civil.Day;
  tm.tm_hour = civil.Hour;
  tm.tm_min = civil.Minute;
  tm.tm_sec = civil.Second;
  tm.tm_isdst = -1;  // let the library decide whether summer time applies
  return tm;
}

}  // namespace

CivilTime LocalCalendar::ToCivil(EpochSeconds time) const {
  const std::time_t t = static_cast<std::time_t>(time);
  std::tm tm{};
  LocalTm(t, tm);
  return FromTm(tm);
}

EpochSeconds LocalCalendar::FromCivil(const CivilTime &civil) const {
  std::tm tm = ToTm(civil);
  return static_cast<EpochSeconds>(mktime(&tm));
}

CivilTime UtcCalendar::ToCivil(EpochSeconds time) const {
  const std::time_t t = static_cast<std::time_t>(time);
  std::tm tm{};
  UtcTm(t, tm);
  return FromTm(tm);
}

EpochSeconds UtcCalendar::FromCivil(const CivilTime &civil) const {
  std::tm tm = ToTm(civil);
  return static_cast<EpochSeconds>(UtcTime(tm));
}

}  // namespace ovix::cli
