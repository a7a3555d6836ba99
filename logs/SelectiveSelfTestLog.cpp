// Decodes the selective self-test log through its record.
#include "SelectiveSelfTestLog.h"

#include "OvixAtaLogRecords.h"

namespace ovix::logs {

// Copies the selective self-test log out of its page, refusing only a page too short for the
// record; the values themselves are passed on unchecked.
Decoded<SelectiveSelfTestLog> DecodeSelectiveSelfTestLog(std::span<const std::uint8_t> page) {
  const std::optional<OvixSelectiveSelfTestLog> record = RecordAt<OvixSelectiveSelfTestLog>(page);
  if (!record) return Decoded<SelectiveSelfTestLog>::Refused("the log is shorter than a page");
  SelectiveSelfTestLog log;
  log.Revision = record->Revision;
  // Spans are copied in order and none is skipped, so a position in the result matches the one in
  // the record.
  for (const OvixSelectiveSpan& span : record->Spans) log.Spans.push_back({span.FirstLba, span.LastLba});
  log.CurrentLba = record->CurrentLba;
  log.CurrentSpan = record->CurrentSpan;
  log.Flags = record->Flags;
  log.PendingMinutes = record->PendingMinutes;
  return Decoded<SelectiveSelfTestLog>::Of(std::move(log));
}

}  // namespace ovix::logs
