// What watch remembers of one drive between rounds and across restarts, and its
// file format: one small text file per serial number in the state folder.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "Calendar.h"
#include "DriveObservation.h"

namespace ovix::cli {

// One scheduled self-test kind on one drive.
struct SelfTestRecord {
  EpochSeconds LastSlot = 0;   // the latest schedule slot dealt with (started, or passed over)
  EpochSeconds LastStart = 0;  // when watch last started this kind; 0: never
  bool operator==(const SelfTestRecord &) const = default;
};

struct DriveState {
  std::string Serial;
  std::string Model;
  int Number = -1;
  std::string Name;  // an NVMe drive's name; empty for an ATA drive
  bool Present = false;
  bool Readable = false;
  WatchLevel Level = WatchLevel::Unknown;  // unknown while unreadable
  // The level of its last read (unknown: never read), kept while it is unreadable or gone, so
  // that its return is compared with the drive as it was.
  WatchLevel LastReadLevel = WatchLevel::Unknown;
  std::map<std::uint8_t, std::uint64_t> Counters;  // ID -> raw; 0: logged errors
  std::set<std::uint8_t> AtThreshold;
  std::uint8_t SelfTestCode = 0;
  EpochSeconds LastAlert = 0;                       // last transition or reminder, for --remind
  std::map<std::string, SelfTestRecord> SelfTests;  // by kind
  std::string PendingSelfTest;                      // kind watch started and has not seen the result of
  EpochSeconds PendingSince = 0;
  std::string PowerMode;     // as the last round found it ("standby"); empty: not asked
  bool ReadSkipped = false;  // the last round left the drive asleep
  bool operator==(const DriveState &) const = default;
};

// The text of a state file (first line "ovixsmart-watch-state 1", last line
// "end").
std::string FormatDriveState(const DriveState &state);
// Nullopt, with `problem` set, for a file that is not a complete state file.
std::optional<DriveState> ParseDriveState(const std::string &text, std::string &problem);

// The state file's name for a serial: bytes other than letters, digits, '-' and
// '_' (and a leading '.') as %XX, so that every serial has its own name and
// none leaves the folder.
std::string StateFileName(const std::string &serial);

}  // namespace ovix::cli
