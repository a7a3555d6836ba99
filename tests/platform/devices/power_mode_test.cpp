// Simulated drives in a power mode: CHECK POWER MODE reports it without changing it, a sleeping
// drive does not answer it, and any other command spins a drive in standby or sleep up, counted.
#include <string>

#include <gtest/gtest.h>

#include "AtaCommands.h"
#include "DriveProfile.h"
#include "SimulatedDrive.h"

namespace ovix::platform {
namespace {

SimulatedDrive DriveIn(const std::string& mode) {
  return SimulatedDrive(std::get<DriveImage>(ParseProfile(R"({"power_mode": ")" + mode + R"("})")));
}

struct Case {
  const char* mode;
  DeviceError checkError;
  std::uint8_t count;     // the answer's count register, when it answers
  std::uint32_t wakeUps;  // after READ DATA
};

const Case kCases[] = {
    {"active", DeviceError::None, kPowerModeActiveOrIdle, 0},
    {"idle", DeviceError::None, kPowerModeIdle, 0},
    {"standby", DeviceError::None, kPowerModeStandby, 1},
    {"sleep", DeviceError::NotReady, 0, 1},
};

class PowerModes : public ::testing::TestWithParam<Case> {};

TEST_P(PowerModes, CheckReportsWithoutWakingAndOtherCommandsWake) {
  const Case& c = GetParam();
  SimulatedDrive drive = DriveIn(c.mode);
  for (int round = 0; round < 3; ++round) {
    const AtaReply check = drive.Serve(CheckPowerModeCommand());
    EXPECT_EQ(check.error, c.checkError);
    if (c.checkError == DeviceError::None) {
      EXPECT_EQ(check.registers.count, c.count);
    }
  }
  EXPECT_EQ(drive.WakeUps(), 0u);

  EXPECT_EQ(drive.Serve(SmartReadDataCommand()).error, DeviceError::None);
  EXPECT_EQ(drive.WakeUps(), c.wakeUps);
  // Spun up, the drive is active and says so; further reads wake nothing.
  const AtaReply after = drive.Serve(CheckPowerModeCommand());
  EXPECT_EQ(after.error, DeviceError::None);
  EXPECT_EQ(after.registers.count, kPowerModeActiveOrIdle);
  drive.Serve(IdentifyCommand());
  EXPECT_EQ(drive.WakeUps(), c.wakeUps);
}

INSTANTIATE_TEST_SUITE_P(Modes, PowerModes, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.mode); });

// With a standby timer the drive spins down again once it is closed, and is woken again by the
// next read; without one it stays active.
TEST(PowerModes, AStandbyTimerSendsTheDriveBackAfterEachClose) {
  for (const bool timer : {false, true}) {
    SCOPED_TRACE(timer);
    SimulatedDrive drive(std::get<DriveImage>(
        ParseProfile(std::string(R"({"power_mode": "standby", "standby_timer": )") + (timer ? "true" : "false") + "}")));
    for (int round = 0; round < 3; ++round) {
      drive.Serve(SmartReadDataCommand());
      drive.Closed();
    }
    EXPECT_EQ(drive.WakeUps(), timer ? 3u : 1u);
    EXPECT_EQ(drive.Serve(CheckPowerModeCommand()).registers.count, timer ? kPowerModeStandby : kPowerModeActiveOrIdle);
  }
}

TEST(PowerModes, IdentifyWakesAStandbyDriveToo) {
  SimulatedDrive drive = DriveIn("standby");
  EXPECT_EQ(drive.Serve(IdentifyCommand()).error, DeviceError::None);
  EXPECT_EQ(drive.WakeUps(), 1u);
}

}  // namespace
}  // namespace ovix::platform
