// Parsing periods and field lists, and summarising a period's values per field.
#include "HistoryQuery.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <stdexcept>

namespace ovix::history {

namespace {

struct NamedField {
  std::string_view Name;
  int Field;
};

// Read in both directions, by FieldName and FieldNamed. Both return the first match, so a name or
// field entered twice would hide its later entry.
constexpr NamedField kFieldNames[] = {
    {"self_test_status", kSelfTestStatusField},
    {"error_count", kErrorCountField},
    {"critical_warning", kNvmeCriticalWarning},
    {"nvme_temperature", kNvmeTemperatureKelvin},
    {"available_spare", kNvmeAvailableSpare},
    {"available_spare_threshold", kNvmeAvailableSpareThreshold},
    {"percentage_used", kNvmePercentageUsed},
    {"data_units_read", kNvmeDataUnitsRead},
    {"data_units_written", kNvmeDataUnitsWritten},
    {"host_reads", kNvmeHostReads},
    {"host_writes", kNvmeHostWrites},
    {"controller_busy_time", kNvmeControllerBusyMinutes},
    {"power_cycles", kNvmePowerCycles},
    {"power_on_hours", kNvmePowerOnHours},
    {"unsafe_shutdowns", kNvmeUnsafeShutdowns},
    {"media_errors", kNvmeMediaErrors},
    {"num_err_log_entries", kNvmeErrorLogEntries},
    {"warning_temp_time", kNvmeWarningTemperatureMinutes},
    {"critical_comp_time", kNvmeCriticalTemperatureMinutes},
};

struct Unit {
  char Letter;
  Seconds Length;
};
// Letters are case-sensitive, and m means minutes. A year is a flat 365 days, so 1y does not allow
// for leap days.
constexpr Unit kUnits[] = {{'s', 1}, {'m', 60}, {'h', 3600}, {'d', 86400}, {'w', 7 * 86400}, {'y', 365 * 86400}};

// Days from 1970-01-01 to a proleptic Gregorian date (Howard Hinnant's days_from_civil).
Seconds DaysFromCivil(int y, unsigned m, unsigned d) {
  // January and February count as the end of the previous year, which puts a leap day last in its
  // year.
  y -= m <= 2 ? 1 : 0;
  // Integer division truncates toward zero, so negative years are shifted first to round down.
  // January of year 0 gives y = -1 and needs era -1.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // Day of a year that starts on 1 March: 1 March gives 0, 1 January gives 306.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days, and 719468 moves day 0 from 0000-03-01 to 1970-01-01. For
  // 1970-01-01: era 4, yoe 369, doe 135080, so 584388 + 135080 - 719468 = 0.
  return static_cast<Seconds>(era) * 146097 + static_cast<Seconds>(doe) - 719468;
}

// Reads exactly `count` digits, refusing signs, spaces and text that ends too soon. `value` is
// left as it was on failure.
bool Digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
  if (at + count > text.size()) return false;
  const std::string_view part = text.substr(at, count);
  if (!std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  value = 0;
  for (const char c : part) value = value * 10 + (c - '0');
  return true;
}

// Accepts YYYY-MM-DD, then optionally T or a space with HH:MM or HH:MM:SS, then an optional Z.
// With or without the Z, the result is UTC seconds since 1970; times not given stay 0.
std::optional<Seconds> ParseDate(std::string_view text) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // The length test must come before text[4] and text[7] are read.
  if (!Digits(text, 0, 4, year) || text.size() < 10 || text[4] != '-' || !Digits(text, 5, 2, month) || text[7] != '-' ||
      !Digits(text, 8, 2, day))
    return std::nullopt;
  std::string_view rest = text.substr(10);
  if (!rest.empty() && rest.back() == 'Z') rest.remove_suffix(1);
  if (!rest.empty()) {
    // Size 6 is "T06:30" and size 9 is "T06:30:15"; fixing the size first keeps the indexes below
    // in range.
    if ((rest[0] != 'T' && rest[0] != ' ') || (rest.size() != 6 && rest.size() != 9) || !Digits(rest, 1, 2, hour) ||
        rest[3] != ':' || !Digits(rest, 4, 2, minute))
      return std::nullopt;
    if (rest.size() == 9 && (rest[6] != ':' || !Digits(rest, 7, 2, second))) return std::nullopt;
  }
  constexpr std::array<int, 12> kDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // The month is checked before it indexes kDays, whose February entry is 29; the leap test then
  // refuses 29 February in common years.
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1] || (month == 2 && day == 29 && !leap) ||
      hour > 23 || minute > 59 || second > 59)
    return std::nullopt;
  return DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 + hour * 3600 +
         minute * 60 + second;
}

}  // namespace

// Tries "now", then a date, then an age counted back from `now`: 30d gives now - 2592000. Dates
// are not compared with `now`, so a later one is accepted. Throws std::invalid_argument for
// anything else.
Seconds ParseTimeSpec(std::string_view text, Seconds now) {
  // Error messages quote at most 64 characters of the input.
  const std::string quoted = "'" + std::string(text.substr(0, 64)) + (text.size() > 64 ? "...'" : "'");
  if (text == "now") return now;
  if (const std::optional<Seconds> date = ParseDate(text)) return *date;
  if (text.size() >= 2) {
    const char letter = text.back();
    const auto unit = std::find_if(std::begin(kUnits), std::end(kUnits), [letter](const Unit& u) { return u.Letter == letter; });
    const std::string_view number = text.substr(0, text.size() - 1);
    Seconds count = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), count);
    // The number must fill everything before the letter, so "1.5h" is refused, as are negative
    // counts and numbers too large for the type.
    if (unit != std::end(kUnits) && error == std::errc() && end == number.data() + number.size() && count >= 0) {
      // Ages past a thousand years are no period a store holds.
      if (count > Seconds{1000} * 365 * 86400 / unit->Length) throw std::invalid_argument("too long ago: " + quoted);
      // The limit above was tested by division, so this product cannot overflow; for days it
      // allows counts up to 365000.
      return now - count * unit->Length;
    }
  }
  throw std::invalid_argument("not a time: " + quoted +
                              " (give now, an age such as 30d, 12h, 2w, or a UTC date 2026-01-31[T06:30])");
}

// Returns the fields sorted and without duplicates: "194,5,194" gives 5, 194. Empty entries throw,
// so an empty text, "5,,9" and a trailing comma are all refused.
std::vector<int> ParseAttributeList(std::string_view text) {
  std::vector<int> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    const std::string_view entry = text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    const std::string quoted = "'" + std::string(entry.substr(0, 64)) + (entry.size() > 64 ? "...'" : "'");
    int id = 0;
    const auto [end, error] = std::from_chars(entry.data(), entry.data() + entry.size(), id);
    if (!entry.empty() && error == std::errc() && end == entry.data() + entry.size()) {
      if (id < 1 || id > 255) throw std::invalid_argument("not an attribute ID (1..255): " + quoted);
      fields.push_back(id);
    } else if (entry == "temperature") {
      // One word stands for each field that IsTemperatureField accepts; keep the two lists alike.
      fields.insert(fields.end(), {190, 194, kNvmeTemperatureKelvin});
    } else if (const std::optional<int> field = FieldNamed(entry)) {
      fields.push_back(*field);
    } else {
      throw std::invalid_argument("not an attribute ID or field name: " + quoted);
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  // std::unique removes only neighbouring duplicates, so the sort has to come first.
  std::sort(fields.begin(), fields.end());
  fields.erase(std::unique(fields.begin(), fields.end()), fields.end());
  return fields;
}

// Gives an empty text for a field that is not in the table.
std::string_view FieldName(int field) {
  for (const NamedField& named : kFieldNames) {
    if (named.Field == field) return named.Name;
  }
  return {};
}

std::optional<int> FieldNamed(std::string_view name) {
  for (const NamedField& named : kFieldNames) {
    if (named.Name == name) return named.Field;
  }
  return std::nullopt;
}

bool IsTemperatureField(int field) { return field == 190 || field == 194 || field == kNvmeTemperatureKelvin; }

// Makes one summary per field that has at least one point. Values pass through `decode` with the
// caller's `context`, or stay raw when `decode` is null.
std::vector<FieldSummary> SummariseFields(const DriveHistory& history, Decode decode, const void* context) {
  std::vector<FieldSummary> summaries;
  for (const auto& [field, series] : history.Fields) {
    std::vector<const FieldPoint*> points;
    // The earlier point goes in first, so it supplies First and also counts towards Min and Max.
    if (series.Before) points.push_back(&*series.Before);
    for (const FieldPoint& point : series.Points) points.push_back(&point);
    if (points.empty()) continue;
    // The init-capture copies `field` because C++17 does not let a lambda capture a structured
    // binding directly.
    const auto shown = [&, field = field](std::uint64_t raw) { return decode != nullptr ? decode(field, raw, context) : raw; };
    FieldSummary summary;
    summary.Field = field;
    summary.First = shown(points.front()->Value.Raw);
    summary.Last = shown(points.back()->Value.Raw);
    summary.Min = std::numeric_limits<std::uint64_t>::max();
    for (const FieldPoint* point : points) {
      // A point that carries its own RawMin or RawMax contributes those, else its single value.
      // Each is decoded before comparing, so the extremes are of decoded values.
      summary.Min = std::min(summary.Min, shown(point->RawMin.value_or(point->Value.Raw)));
      summary.Max = std::max(summary.Max, shown(point->RawMax.value_or(point->Value.Raw)));
    }
    // With an earlier point, the summary starts at history.First when that is set, not at the
    // earlier point's own time.
    summary.FirstTime = series.Before ? history.First.value_or(points.front()->Time) : points.front()->Time;
    summary.LastTime = points.back()->Time;
    summaries.push_back(summary);
  }
  return summaries;
}

}  // namespace ovix::history
