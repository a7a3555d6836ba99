// The state of one simulated NVMe controller, as its profile describes it: the two pages it
// answers with and the requests it refuses.
#pragma once

#include <bitset>
#include <string>

#include "NvmeRecords.h"

namespace ovix::platform {

// The requests an NVMe profile can make fail; the order is that of kNvmeRequestNames.
enum class NvmeProfileRequest : std::uint8_t { Open, Identify, HealthLog };
constexpr std::size_t kNvmeRequestKinds = 3;
constexpr std::string_view kNvmeRequestNames[kNvmeRequestKinds] = {"open", "identify", "health_log"};

struct NvmeImage {
  NvmeIdentifyPage identify{};
  NvmeHealthLogPage healthLog{};
  std::bitset<kNvmeRequestKinds> failing;

  bool Fails(NvmeProfileRequest request) const { return failing.test(static_cast<std::size_t>(request)); }
};

}  // namespace ovix::platform
