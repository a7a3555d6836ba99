// show's growth lines: for each failure counter that changed within the stored history, its value
// now and how much it grew over how long ("Reallocated_Sector_Ct 8 (+5 in 30 days)").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DriveSnapshot.h"
#include "Options.h"

namespace ovix::cli {

struct CounterGrowth {
  int Id = 0;
  std::string Name;
  std::uint64_t Value = 0;   // now
  std::int64_t Change = 0;   // since the oldest stored value
  std::int64_t Days = 0;     // from the first stored change to now, whole days (at least 1)
  std::int64_t Since = 0;    // the oldest stored reading of the drive (Unix time)
};

// Nothing when no store is named and the default one is not there, or when the store holds nothing
// of the drive; a store named with --history that cannot be read fails (status 5).
std::vector<CounterGrowth> StoredGrowth(const Options& options, const DriveSnapshot& snapshot, std::int64_t now);

// "Reallocated_Sector_Ct 8 (+5 in 30 days)"
std::string GrowthText(const CounterGrowth& growth);

}  // namespace ovix::cli
