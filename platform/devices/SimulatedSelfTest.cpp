// Self-test behaviour of a simulated drive: sub-commands, capability checks and progress.
#include "SimulatedSelfTest.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace ovix::platform {
namespace {

enum class SubcommandAction { OfflineRoutine, StartOffline, RunCaptive, Abort };

struct Subcommand {
  std::uint8_t code;
  SubcommandAction action;
  std::uint8_t capability;  // OfflineCapability bit the drive needs, 0 for none
};

constexpr Subcommand kSubcommands[] = {
    {0x00, SubcommandAction::OfflineRoutine, 0},
    {0x01, SubcommandAction::StartOffline, kCapabilityShortExtended},
    {0x02, SubcommandAction::StartOffline, kCapabilityShortExtended},
    {0x03, SubcommandAction::StartOffline, kCapabilityConveyance},
    {0x04, SubcommandAction::StartOffline, kCapabilitySelective},
    {0x7F, SubcommandAction::Abort, 0},
    {0x81, SubcommandAction::RunCaptive, kCapabilityShortExtended},
    {0x82, SubcommandAction::RunCaptive, kCapabilityShortExtended},
    {0x83, SubcommandAction::RunCaptive, kCapabilityConveyance},
    {0x84, SubcommandAction::RunCaptive, kCapabilitySelective},
};

constexpr std::uint8_t kStatusInProgress = 15;
constexpr std::uint8_t kStatusAbortedByHost = 1;
constexpr std::uint32_t kMostRemaining = 9;  // tens of percent

std::uint8_t StatusByte(std::uint8_t code, std::uint32_t remaining) {
  return static_cast<std::uint8_t>(code << 4 | remaining);
}

}  // namespace

void StoreSelfTestStatus(AtaSector& data, std::uint8_t status) {
  // Adjusting by the difference keeps a valid checksum valid without "repairing" a sector that
  // came with a wrong one.
  std::uint8_t& byte = data[offsetof(SmartDataSector, SelfTestStatus)];
  std::uint8_t& checksum = data[offsetof(SmartDataSector, Checksum)];
  checksum = static_cast<std::uint8_t>(checksum + byte - status);
  byte = status;
}

bool SimulatedSelfTest::Execute(std::uint8_t subcommand, AtaSector& data) {
  const auto found = std::find_if(std::begin(kSubcommands), std::end(kSubcommands),
                                  [&](const Subcommand& s) { return s.code == subcommand; });
  if (found == std::end(kSubcommands)) return false;
  const std::uint8_t capabilities = data[offsetof(SmartDataSector, OfflineCapability)];
  if (found->capability != 0 && (capabilities & found->capability) == 0) return false;

  const SelfTestScript script = script_.value_or(SelfTestScript{});
  switch (found->action) {
    case SubcommandAction::OfflineRoutine:
      return true;
    case SubcommandAction::Abort:
      // A test the profile shows in progress stops too, as one this drive started does.
      if (running_ || data[offsetof(SmartDataSector, SelfTestStatus)] >> 4 == kStatusInProgress) {
        Finish(kStatusAbortedByHost, data);
      }
      return true;
    case SubcommandAction::RunCaptive:
      // A captive test holds the command until it is over, and reports a failure as an abort.
      Finish(script.result, data);
      return script.result == 0;
    case SubcommandAction::StartOffline:
      running_ = true;
      readsShown_ = 0;
      if (script.reads == 0) Finish(script.result, data);
      return true;
  }
  return false;
}

void SimulatedSelfTest::AdvanceBeforeRead(AtaSector& data) {
  if (!running_) return;
  const SelfTestScript script = script_.value_or(SelfTestScript{});
  if (readsShown_ < script.reads) {
    // Remaining part from 9 down to at least 1 over the scripted reads, never rising.
    const std::uint32_t left = script.reads - readsShown_;
    const std::uint32_t remaining = (kMostRemaining * left + script.reads - 1) / script.reads;
    StoreSelfTestStatus(data, StatusByte(kStatusInProgress, remaining));
    ++readsShown_;
    return;
  }
  Finish(script.result, data);
}

void SimulatedSelfTest::Finish(std::uint8_t result, AtaSector& data) {
  running_ = false;
  readsShown_ = 0;
  StoreSelfTestStatus(data, StatusByte(result, 0));
}

}  // namespace ovix::platform
