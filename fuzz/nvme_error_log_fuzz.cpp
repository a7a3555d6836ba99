// Fuzzes the NVMe error-information log's decoder: any bytes are a log (whole entries) or refused.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "NvmeLogs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto decoded = ovix::nvme::DecodeErrorLog(std::span<const std::uint8_t>(data, size));
  // Either a log or a reason, never both or neither.
  if (decoded.Value.has_value() == !decoded.Refusal.empty()) std::abort();
  if (!decoded.Value) return 0;
  if (decoded.Value->Entries.size() > decoded.Value->EntriesRead) std::abort();
  for (const auto& entry : decoded.Value->Entries) {
    if (entry.ErrorCount == 0) std::abort();  // empty entries are left out
    (void)entry.Status.Text();
  }
  return 0;
}
