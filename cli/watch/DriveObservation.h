// What one round saw of one drive: identity, whether it could be read, its
// health verdict, and the numbers whose movement makes a transition (failure
// counters, attributes at threshold, self-test status).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ovix::cli {

// Ordered from best to worst, so that the worst of several is the largest.
enum class WatchLevel { Good, Caution, Bad, Unknown };

const char *LevelName(WatchLevel level);  // "good", "caution", "bad", "unknown"
std::optional<WatchLevel> LevelNamed(const std::string &name);
// Exit status of `watch --once` for a drive at this level: 0, 3, 4, or 2 when
// it could not be read.
int LevelExitStatus(WatchLevel level);

struct CounterReading {
  std::uint8_t Id = 0;  // attribute ID; 0 for the error log's count of logged errors
  std::string Name;
  std::uint64_t Raw = 0;
};

struct ThresholdReading {
  std::uint8_t Id = 0;
  std::string Name;
  int Value = 0;
  int Threshold = 0;
};

// Counters of an NVMe drive's health log, in the same map as an ATA drive's attribute counters
// (a drive has one kind or the other); their names say what they count.
constexpr std::uint8_t kNvmeMediaErrorsCounter = 1;
constexpr std::uint8_t kNvmeErrorLogEntriesCounter = 2;
// Kept in the same map between rounds, but not counters that grow: the highest error count the
// error-information log has shown, and the newest entry's count in the last read of it.
constexpr std::uint8_t kNvmeHighestErrorCount = 3;
constexpr std::uint8_t kNvmeNewestErrorCount = 4;

// One entry of an NVMe drive's error-information log: its error count and what it says.
struct NvmeErrorSeen {
  std::uint64_t Count = 0;
  std::string Text;
};

struct DriveObservation {
  int Number = -1;  // the drive number of this round
  std::string Name;  // an NVMe drive's name ("nvme0"); empty for an ATA drive
  std::string Model;
  std::string Serial;
  bool Readable = false;
  WatchLevel Level = WatchLevel::Unknown;
  std::vector<std::string> Reasons;           // the verdict's reasons
  std::vector<CounterReading> Counters;       // failure counters the drive reports
  std::vector<ThresholdReading> AtThreshold;  // attributes now at or below a non-zero threshold
  std::uint8_t SelfTestStatus = 0;            // the status byte: code in the high four bits
  bool SelfTestShortExtended = false;
  bool SelfTestConveyance = false;
  std::string Power;  // the power mode the read found ("active"); empty or "unknown": not asked
  // An NVMe drive's error-information log, newest first; none when it was not read.
  std::optional<std::vector<NvmeErrorSeen>> NvmeErrors;
};

constexpr std::uint8_t kSelfTestRunning = 15;
inline std::uint8_t SelfTestCode(std::uint8_t status) { return static_cast<std::uint8_t>(status >> 4); }

}  // namespace ovix::cli
