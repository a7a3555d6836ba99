// What `ovixsmart history` asks of the store: a period (--since, --until), a choice of fields
// (--attr), and per field its first, last, least and greatest value within the period.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "HistoryStore.h"

namespace ovix::history {

// A point in time: "now"; an age such as "30d", "12h", "90m", "45s", "2w" or "1y" (365 days)
// before `now`; a UTC date "2026-01-31" (its midnight) or date and time "2026-01-31T06:30[:15]"
// (also with a space for the T, and a trailing Z). Throws std::invalid_argument naming the text.
Seconds ParseTimeSpec(std::string_view text, Seconds now);

// "5,197,temperature": attribute IDs 1..255 and field names (FieldNamed); "temperature" also
// stands for 190, 194 and the NVMe composite temperature. Throws std::invalid_argument naming the
// entry that is neither. An empty list is refused too.
std::vector<int> ParseAttributeList(std::string_view text);

// The store's own names of its non-attribute fields ("self_test_status", "error_count", the NVMe
// health log's as smartctl names them); empty for an attribute ID.
std::string_view FieldName(int field);
std::optional<int> FieldNamed(std::string_view name);

// Fields that hold a temperature: ATA 190 and 194 (in their raw value's low byte, as the drive
// database's format says) and the NVMe composite temperature (Kelvin).
bool IsTemperatureField(int field);

// One field over a period, in raw values (a day's summary brings its least and greatest in).
struct FieldSummary {
  int Field = 0;
  std::uint64_t First = 0;
  std::uint64_t Last = 0;
  std::uint64_t Min = 0;
  std::uint64_t Max = 0;
  Seconds FirstTime = 0;  // when the first value of the period was in force (the period's start)
  Seconds LastTime = 0;   // when the last value was written
  bool Changed() const { return Min != Max || First != Last; }
};

// Every field of `history` that has a value in the period, by field number. `decode` turns a raw
// value into the number shown (a temperature attribute's degrees); none: the raw value.
using Decode = std::uint64_t (*)(int field, std::uint64_t raw, const void* context);
std::vector<FieldSummary> SummariseFields(const DriveHistory& history, Decode decode = nullptr,
                                          const void* context = nullptr);

}  // namespace ovix::history
