// The device statistics' table: every defined statistic of pages 01h-07h.
#include "DeviceStatisticNames.h"

#include <algorithm>
#include <iterator>

namespace ovix::logs {
namespace {

// clang-format off
constexpr StatisticDefinition kStatistics[] = {
    {0x01, 0x08, 4, false, "Lifetime Power-On Resets"},
    {0x01, 0x10, 4, false, "Power-on Hours"},
    {0x01, 0x18, 6, false, "Logical Sectors Written"},
    {0x01, 0x20, 6, false, "Number of Write Commands"},
    {0x01, 0x28, 6, false, "Logical Sectors Read"},
    {0x01, 0x30, 6, false, "Number of Read Commands"},
    {0x01, 0x38, 6, false, "Date and Time TimeStamp"},
    {0x01, 0x40, 4, false, "Pending Error Count"},
    {0x01, 0x48, 2, false, "Workload Utilization"},
    {0x01, 0x50, 6, false, "Utilization Usage Rate"},
    {0x01, 0x58, 7, false, "Resource Availability"},
    {0x01, 0x60, 1, false, "Random Write Resources Used"},
    {0x02, 0x08, 4, false, "Number of Free-Fall Events Detected"},
    {0x02, 0x10, 4, false, "Overlimit Shock Events"},
    {0x03, 0x08, 4, false, "Spindle Motor Power-on Hours"},
    {0x03, 0x10, 4, false, "Head Flying Hours"},
    {0x03, 0x18, 4, false, "Head Load Events"},
    {0x03, 0x20, 4, false, "Number of Reallocated Logical Sectors"},
    {0x03, 0x28, 4, false, "Read Recovery Attempts"},
    {0x03, 0x30, 4, false, "Number of Mechanical Start Failures"},
    {0x03, 0x38, 4, false, "Number of Realloc. Candidate Logical Sectors"},
    {0x03, 0x40, 4, false, "Number of High Priority Unload Events"},
    {0x04, 0x08, 4, false, "Number of Reported Uncorrectable Errors"},
    {0x04, 0x10, 4, false, "Resets Between Cmd Acceptance and Completion"},
    {0x04, 0x18, 4, false, "Physical Element Status Changed"},
    {0x05, 0x08, 1, true,  "Current Temperature"},
    {0x05, 0x10, 1, true,  "Average Short Term Temperature"},
    {0x05, 0x18, 1, true,  "Average Long Term Temperature"},
    {0x05, 0x20, 1, true,  "Highest Temperature"},
    {0x05, 0x28, 1, true,  "Lowest Temperature"},
    {0x05, 0x30, 1, true,  "Highest Average Short Term Temperature"},
    {0x05, 0x38, 1, true,  "Lowest Average Short Term Temperature"},
    {0x05, 0x40, 1, true,  "Highest Average Long Term Temperature"},
    {0x05, 0x48, 1, true,  "Lowest Average Long Term Temperature"},
    {0x05, 0x50, 4, false, "Time in Over-Temperature"},
    {0x05, 0x58, 1, true,  "Specified Maximum Operating Temperature"},
    {0x05, 0x60, 4, false, "Time in Under-Temperature"},
    {0x05, 0x68, 1, true,  "Specified Minimum Operating Temperature"},
    {0x06, 0x08, 4, false, "Number of Hardware Resets"},
    {0x06, 0x10, 4, false, "Number of ASR Events"},
    {0x06, 0x18, 4, false, "Number of Interface CRC Errors"},
    {0x07, 0x08, 1, false, "Percentage Used Endurance Indicator"},
};
// clang-format on

constexpr const char* kPageTitles[] = {
    "List of Supported Pages",   "General Statistics",         "Free-Fall Statistics",
    "Rotating Media Statistics", "General Errors Statistics",  "Temperature Statistics",
    "Transport Statistics",      "Solid State Device Statistics",
};

}  // namespace

// Returns a view of the page's rows within the static table, so nothing is copied and the span
// stays valid for the whole run. The rows of a page must stand together in the table: a row placed
// apart from its page's first run would be left out without any error. The order of the pages
// among themselves does not matter.
std::span<const StatisticDefinition> StatisticDefinitionsOf(std::uint8_t page) {
  // Page 02h stops at index 12, after the twelve rows of page 01h. A page without rows, such as
  // 00h or 08h, gives the table's end.
  const auto first = std::find_if(std::begin(kStatistics), std::end(kStatistics),
                                  [&](const StatisticDefinition& s) { return s.page == page; });
  // The search must begin at `first`: from the table's start, page 02h would stop at once on a row
  // of page 01h, before its own rows. Here it stops at index 14, the first row of page 03h. Page
  // 07h has no other page after it, so its run ends with the table.
  const auto last = std::find_if(first, std::end(kStatistics),
                                 [&](const StatisticDefinition& s) { return s.page != page; });
  // Two rows for page 02h; when `first` is already the end, both iterators are equal and the span
  // is empty.
  return {first, last};
}

// Null for a page above 07h, so a caller has to test the result before using it as text. Page 00h
// has a title although it has no statistics in the table.
const char* StatisticsPageTitle(std::uint8_t page) {
  // The page number is the index, so the titles must stay in page order without gaps: 05h gives
  // "Temperature Statistics", and 08h equals the array's size and gives null.
  return page < std::size(kPageTitles) ? kPageTitles[page] : nullptr;
}

}  // namespace ovix::logs
