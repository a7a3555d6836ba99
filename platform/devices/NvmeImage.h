// The state of one simulated NVMe controller, as its profile describes it: its pages and logs,
// how its device self-test runs, and the requests it refuses.
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "NvmeRecords.h"

namespace ovix::platform {

// The requests an NVMe profile can make fail; the order is that of kNvmeRequestNames.
enum class NvmeProfileRequest : std::uint8_t { Open, Identify, HealthLog, ErrorLog, SelfTestLog, Features, SelfTest };
constexpr std::size_t kNvmeRequestKinds = 7;
constexpr std::string_view kNvmeRequestNames[kNvmeRequestKinds] = {
    "open", "identify", "health_log", "error_log", "self_test_log", "features", "self_test"};

// How a started device self-test shows itself: `reads` self-test log reads in progress, then `result`.
struct NvmeSelfTestScript {
  std::uint32_t reads = 0;
  std::uint8_t result = 0;  // a self-test result code, 0..15
};

struct NvmeImage {
  NvmeIdentifyPage identify{};
  NvmeHealthLogPage healthLog{};
  std::vector<std::uint8_t> errorLog;  // (ELPE + 1) entries of 64 bytes, newest first
  NvmeSelfTestLogPage selfTestLog{};
  // None: the controller has no device self-test (OACS bit 4 clear) and no self-test log.
  std::optional<NvmeSelfTestScript> selfTest;
  std::uint16_t overTemperatureKelvin = 0;   // the composite sensor's thresholds (Get Features 04h)
  std::uint16_t underTemperatureKelvin = 0;
  std::bitset<kNvmeRequestKinds> failing;

  bool Fails(NvmeProfileRequest request) const { return failing.test(static_cast<std::size_t>(request)); }
};

}  // namespace ovix::platform
