// The initial state of one simulated drive, as a profile or a blob describes it: its sectors,
// its SMART state, how a self-test runs on it and which requests it refuses.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "AtaCommands.h"
#include "AtaSectors.h"

namespace ovix::platform {

// How a started self-test shows itself: `reads` data-sector reads in progress, then `result`.
struct SelfTestScript {
  std::uint32_t reads = 0;
  std::uint8_t result = 0;  // a status code, 0..15
};

struct DriveImage {
  AtaSector identify{};
  AtaSector data{};
  AtaSector thresholds{};
  AtaSector errorLog{};  // the summary error log (01h), which every drive answers, all zero unless given
  // Any other log the drive holds, by address: its pages, 512 bytes each. The drive answers SMART
  // READ LOG and READ LOG EXT for these addresses only, and aborts the rest.
  std::map<std::uint8_t, std::vector<std::uint8_t>> logs;
  // The SCT Error Recovery Control timers an ERC get answers (100 ms units); none: the drive aborts it.
  std::optional<std::uint16_t> ercReadTimer;
  std::optional<std::uint16_t> ercWriteTimer;
  bool smartEnabled = true;
  bool statusFailing = false;
  std::optional<SelfTestScript> selfTest;  // none: a started test ends at once with result 0
  std::bitset<kAtaRequestKinds> failing;  // the steps the profile makes fail
  PowerMode powerMode = PowerMode::Active;
  // A short standby timer: the drive goes back to `powerMode` whenever its device is closed.
  bool standbyTimer = false;

  bool Fails(AtaRequest request) const { return failing.test(static_cast<std::size_t>(request)); }
};

}  // namespace ovix::platform
