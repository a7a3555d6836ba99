// Decodes the SCT temperature history table: the ring unrolled from the entry after the newest.
#include "SctTemperatureHistory.h"

#include "OvixAtaLogRecords.h"

namespace ovix::logs {

// Copies the temperature table's settings and unrolls its ring into Samples, oldest first. The
// size and index are checked before the ring is touched, so the walk stays inside it.
Decoded<SctTemperatureHistory> DecodeSctTemperatureHistory(std::span<const std::uint8_t> page) {
  using Result = Decoded<SctTemperatureHistory>;
  const std::optional<OvixSctTemperatureHistory> record = RecordAt<OvixSctTemperatureHistory>(page);
  if (!record) return Result::Refused("the temperature history is shorter than a page");
  if (record->Size > kOvixSctHistoryMaxSamples) {
    return Result::Refused("the temperature history's ring of " + std::to_string(record->Size) +
                           " samples is longer than the " + std::to_string(kOvixSctHistoryMaxSamples) +
                           " a page holds");
  }
  // A size of 0 is let through because no index could be below it; the loop below then does not
  // run, so nothing is divided by zero.
  if (record->Size != 0 && record->Index >= record->Size) {
    return Result::Refused("the temperature history's index " + std::to_string(record->Index) +
                           " is past its ring of " + std::to_string(record->Size) + " samples");
  }
  SctTemperatureHistory history;
  history.FormatVersion = record->FormatVersion;
  history.SamplingPeriodMinutes = record->SamplingPeriod;
  history.IntervalMinutes = record->Interval;
  history.MaxOperating = record->MaxOperating;
  history.OverLimit = record->OverLimit;
  history.MinOperating = record->MinOperating;
  history.UnderLimit = record->UnderLimit;
  history.Size = record->Size;
  history.Index = record->Index;
  // With a size of 4 and an index of 1, the slots are read as 2, 3, 0, 1, ending at the newest.
  for (int i = 1; i <= history.Size; ++i) {
    const std::int8_t sample = record->Ring[(history.Index + i) % history.Size];
    // A slot marked -128 becomes an empty sample instead of being dropped, so the samples keep
    // their spacing in time.
    history.Samples.push_back(sample == -128 ? std::nullopt : std::optional<int>(sample));
  }
  return Result::Of(std::move(history));
}

}  // namespace ovix::logs
