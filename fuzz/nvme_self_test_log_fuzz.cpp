// Fuzzes the NVMe device self-test log's decoder: a decoded log holds only fields in range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "NvmeLogs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto decoded = ovix::nvme::DecodeSelfTestLog(std::span<const std::uint8_t>(data, size));
  if (decoded.Value.has_value() == !decoded.Refusal.empty()) std::abort();
  if (!decoded.Value) return 0;
  const ovix::nvme::NvmeSelfTestLog& log = *decoded.Value;
  if (log.CurrentCompletion > 100 || log.Results.size() > 20) std::abort();
  for (const auto& result : log.Results) {
    if (result.Result > 9 || ovix::nvme::SelfTestCodeName(result.Code) == "Unknown") std::abort();
    (void)ovix::nvme::SelfTestResultText(result.Result);
  }
  return 0;
}
