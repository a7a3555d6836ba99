// The history store's records: one drive's identity, one reading of it (time, power mode, verdict,
// the raw fields it reported), and the numbering of those fields.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ovix::history {

using Seconds = std::int64_t;  // Unix time, UTC

// Fields of a reading: an ATA attribute by its ID (1..255), the self-test status byte, the error
// log's count, and the NVMe health log's fields from kNvmeFieldBase on. The numbers are stored, so
// they never change.
constexpr int kSelfTestStatusField = 256;
constexpr int kErrorCountField = 257;
constexpr int kNvmeFieldBase = 1000;
enum NvmeField : int {
  kNvmeCriticalWarning = kNvmeFieldBase,
  kNvmeTemperatureKelvin,
  kNvmeAvailableSpare,
  kNvmeAvailableSpareThreshold,
  kNvmePercentageUsed,
  kNvmeDataUnitsRead,
  kNvmeDataUnitsWritten,
  kNvmeHostReads,
  kNvmeHostWrites,
  kNvmeControllerBusyMinutes,
  kNvmePowerCycles,
  kNvmePowerOnHours,
  kNvmeUnsafeShutdowns,
  kNvmeMediaErrors,
  kNvmeErrorLogEntries,
  kNvmeWarningTemperatureMinutes,
  kNvmeCriticalTemperatureMinutes,
};

// One field as read: the normalised, worst and threshold bytes where the field has them (ATA
// attributes), and the raw value (an attribute's 48 bits; a health-log counter, held at 2^63 - 1).
struct FieldValue {
  int Field = 0;
  std::optional<int> Normalized;
  std::optional<int> Worst;
  std::optional<int> Threshold;
  std::uint64_t Raw = 0;

  bool operator==(const FieldValue&) const = default;
};

// A drive is known by its serial number and, where it has one, its WWN, so that a drive that moves
// to another port or machine keeps its history.
struct DriveIdentity {
  std::string Serial;
  std::string Wwn;
  std::string Model;
  std::string Firmware;
  std::string Kind;  // "ata" or "nvme"
};

struct Reading {
  DriveIdentity Drive;
  Seconds Time = 0;
  std::string Power;     // the power mode found ("active", "standby", ...); "unknown" when not asked
  bool Skipped = false;  // left unread in that power mode: a round kept, with no values
  std::string Verdict;   // "good", "caution", "bad", "unknown" (could not be read)
  std::vector<FieldValue> Values;
};

// What goes wrong with a store: the file, and what is wrong with it, in one message.
class HistoryError : public std::runtime_error {
 public:
  enum class Kind { Refused, Unwritable, Other };
  HistoryError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  Kind GetKind() const { return kind_; }

 private:
  Kind kind_;
};

}  // namespace ovix::history
