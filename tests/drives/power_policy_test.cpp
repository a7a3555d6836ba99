// The power mode of a read: the CHECK POWER MODE answer decoded, which modes each policy leaves
// alone, and a read that sends a drive left alone nothing after it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AtaCommands.h"
#include "DriveReader.h"
#include "DriveSet.h"
#include "TestDrives.h"

namespace ovix::drives {
namespace {

using platform::DeviceError;

TEST(PowerMode, TheCountRegisterAndTheWaysOfNotAnswering) {
  struct Case {
    DeviceError error;
    std::uint8_t count;
    PowerMode mode;
  };
  const Case cases[] = {
      {DeviceError::None, 0x00, PowerMode::Standby},   {DeviceError::None, 0x40, PowerMode::Standby},
      {DeviceError::None, 0x80, PowerMode::Idle},      {DeviceError::None, 0xFF, PowerMode::Active},
      {DeviceError::None, 0x41, PowerMode::Active},    {DeviceError::None, 0x12, PowerMode::Unknown},
      {DeviceError::NotReady, 0x00, PowerMode::Sleep}, {DeviceError::InvalidFunction, 0x00, PowerMode::Unknown},
      {DeviceError::NotSupported, 0xFF, PowerMode::Unknown}, {DeviceError::DriveAborted, 0x00, PowerMode::Unknown},
  };
  for (const Case& c : cases) {
    AtaReply reply;
    reply.error = c.error;
    reply.registers.count = c.count;
    EXPECT_EQ(PowerModeOf(reply), c.mode) << static_cast<int>(c.error) << " " << int{c.count};
  }
}

TEST(PowerMode, EachPolicyLeavesAloneItsModeAndTheDeeperOnes) {
  const PowerMode modes[] = {PowerMode::Active, PowerMode::Idle, PowerMode::Standby, PowerMode::Sleep,
                             PowerMode::RuntimeSuspended, PowerMode::Unknown};
  // Per policy, per mode above: left alone?
  const std::vector<std::pair<const char*, std::vector<bool>>> table = {
      {"never", {false, false, false, false, false, false}},
      {"sleep", {false, false, false, true, true, false}},
      {"standby", {false, false, true, true, true, false}},
      {"idle", {false, true, true, true, true, false}},
  };
  for (const auto& [name, alone] : table) {
    const std::optional<PowerPolicy> policy = ParsePowerPolicy(name);
    ASSERT_TRUE(policy) << name;
    for (std::size_t i = 0; i < std::size(modes); ++i) {
      EXPECT_EQ(LeavesAlone(*policy, modes[i]), alone[i]) << name << " " << PowerModeName(modes[i]);
    }
  }
  EXPECT_FALSE(ParsePowerPolicy("Standby"));
  EXPECT_FALSE(ParsePowerPolicy(""));
}

// A drive in standby gets CHECK POWER MODE and nothing else under "standby"; under "sleep" it is
// read, CHECK POWER MODE first.
TEST(PowerMode, AReadLeftAloneSendsNothingAfterTheCheck) {
  ovix::testing::TempDir folder;
  ovix::testing::WriteFileBytes(folder.File("0.json"),
                                R"({"model": "M", "serial": "S", "firmware": "F", "power_mode": "standby"})");
  const auto set = DriveSet::Simulated(folder.Path());
  std::vector<platform::AtaRequest> sent;
  set->SetObserver([&](const std::string&, const AtaCommand& command, const AtaReply&) {
    sent.push_back(platform::ClassifyAtaCommand(command.registers));
  });
  const DriveEntry entry = set->ListAta().at(0);

  const AtaReading alone = ReadAtaDrive(*set, entry, PowerPolicy::Standby);
  EXPECT_TRUE(alone.Skipped);
  EXPECT_FALSE(alone.Succeeded());
  EXPECT_FALSE(alone.Failure);
  EXPECT_EQ(alone.Power, PowerMode::Standby);
  EXPECT_EQ(sent, std::vector<platform::AtaRequest>{platform::AtaRequest::CheckPowerMode});

  sent.clear();
  const AtaReading read = ReadAtaDrive(*set, entry, PowerPolicy::Sleep);
  EXPECT_TRUE(read.Succeeded());
  EXPECT_EQ(read.Power, PowerMode::Standby);
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent[0], platform::AtaRequest::CheckPowerMode);
  EXPECT_EQ(sent[1], platform::AtaRequest::Identify);
  // The read woke it: the next check finds it active.
  EXPECT_EQ(ReadAtaDrive(*set, entry, PowerPolicy::Standby).Power, PowerMode::Active);
}

}  // namespace
}  // namespace ovix::drives
