// How a simulated drive runs its self-tests: which EXECUTE OFF-LINE IMMEDIATE sub-commands it
// accepts, and what the self-test status byte of its data sector shows while a test runs.
#pragma once

#include <cstdint>
#include <optional>

#include "DriveImage.h"

namespace ovix::platform {

class SimulatedSelfTest {
 public:
  explicit SimulatedSelfTest(std::optional<SelfTestScript> script) : script_(script) {}

  // Carries out one EXECUTE OFF-LINE IMMEDIATE sub-command against the drive's data sector.
  // False when the drive aborts the command (unknown sub-command, a kind its capabilities do not
  // offer, a captive test that failed). An abort ends a running test, whether this drive started
  // it or its profile shows it in progress, with status 1 (aborted by the host).
  bool Execute(std::uint8_t subcommand, AtaSector& data);
  // Called before every data-sector read is answered: a running test moves on by one read.
  void AdvanceBeforeRead(AtaSector& data);

 private:
  void Finish(std::uint8_t result, AtaSector& data);

  std::optional<SelfTestScript> script_;
  bool running_ = false;
  std::uint32_t readsShown_ = 0;
};

// Changes the self-test status byte and keeps the sector's checksum byte in step with it.
void StoreSelfTestStatus(AtaSector& data, std::uint8_t status);

}  // namespace ovix::platform
