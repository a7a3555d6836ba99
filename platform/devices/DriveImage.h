// The initial state of one simulated drive, as a profile or a blob describes it: its sectors,
// its SMART state, how a self-test runs on it and which requests it refuses.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string_view>

#include "AtaSectors.h"

namespace ovix::platform {

// The requests a profile can make fail; the order is that of kDriveRequestNames.
enum class DriveRequest : std::uint8_t {
  Open,
  Identify,
  Status,
  Enable,
  ReadData,
  ReadThresholds,
  ReadLog,
  SelfTest,
};
constexpr std::size_t kDriveRequestKinds = 8;
constexpr std::array<std::string_view, kDriveRequestKinds> kDriveRequestNames = {
    "open", "identify", "status", "enable", "read_data", "read_thresholds", "read_log", "self_test"};

// How a started self-test shows itself: `reads` data-sector reads in progress, then `result`.
struct SelfTestScript {
  std::uint32_t reads = 0;
  std::uint8_t result = 0;  // a status code, 0..15
};

// The power mode a drive is in, as CHECK POWER MODE reports it (sleep: it does not answer).
enum class PowerMode : std::uint8_t { Active, Idle, Standby, Sleep };
constexpr std::array<std::string_view, 4> kPowerModeNames = {"active", "idle", "standby", "sleep"};

struct DriveImage {
  AtaSector identify{};
  AtaSector data{};
  AtaSector thresholds{};
  AtaSector errorLog{};
  bool smartEnabled = true;
  bool statusFailing = false;
  std::optional<SelfTestScript> selfTest;  // none: a started test ends at once with result 0
  std::bitset<kDriveRequestKinds> failing;
  PowerMode powerMode = PowerMode::Active;
  // A short standby timer: the drive goes back to `powerMode` whenever its device is closed.
  bool standbyTimer = false;

  bool Fails(DriveRequest request) const { return failing.test(static_cast<std::size_t>(request)); }
};

}  // namespace ovix::platform
