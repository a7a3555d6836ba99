// What each program sends an emulated disk, counted by the emulator: `show --all` sends no more
// than `smartctl -x` asked for the same logs (show --all prints the summary error log and the SMART
// self-test log beside the extended ones, which plain -x leaves out where the extended ones exist:
// `-x -l error -l selftest`), plain `show` sends the commands it sends a simulated drive, and a sleeping
// disk read under --power-mode standby stays asleep.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>

#include <nlohmann/json.hpp>

#include "EmulatorHarness.h"

namespace ovix::emulator {
namespace {

constexpr const char* kReadLogExt = "cmd=2F";

// The commands of --trace lines, without the drive's id: "SMART READ DATA features=D0 … -> ok".
std::vector<std::string> TracedCommands(const std::string& err) {
  static const std::regex kTraceLine(R"(^trace: \S+ (.*)$)");
  std::vector<std::string> commands;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_match(line, match, kTraceLine)) commands.push_back(match[1]);
  }
  return commands;
}

std::size_t CountContaining(const std::vector<std::string>& lines, std::string_view part) {
  return static_cast<std::size_t>(
      std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; }));
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "  " + line + "\n";
  return text;
}

class CommandCounts : public testing::TestWithParam<EmulatedProfile> {};

TEST_P(CommandCounts, ShowAllSendsNoMoreThanSmartctlAndPlainShowWhatASimulatedDriveGets) {
  const EmulatedProfile& profile = GetParam();
  EmulatedMachine machine({profile});
  const std::string device = EmulatedMachine::Device(0);

  machine.Run(OVIX_SMARTCTL, {"-d", "sat", "-a", "-j", device});
  const std::vector<std::string> smartctlA = AtaCommands(machine.TakeLog());
  machine.Run(OVIX_SMARTCTL, {"-d", "sat", "-x", "-j", device});
  const std::vector<std::string> smartctlX = AtaCommands(machine.TakeLog());
  machine.Run(OVIX_SMARTCTL, {"-d", "sat", "-x", "-l", "error", "-l", "selftest", "-j", device});
  const std::vector<std::string> smartctlSameLogs = AtaCommands(machine.TakeLog());

  const ProgramRun show = machine.Run(OVIX_CLI_TOOL, {"-d", device, "show", "--trace"});
  const std::vector<std::string> showSent = AtaCommands(machine.TakeLog());
  const ProgramRun showAll = machine.Run(OVIX_CLI_TOOL, {"-d", device, "show", "--all", "--json"});
  const std::vector<std::string> showAllSent = AtaCommands(machine.TakeLog());
  ASSERT_FALSE(showSent.empty()) << show.err;

  std::printf("%-28s smartctl -a %2zu, -x %2zu, -x -l error -l selftest %2zu; show %2zu, show --all %2zu\n",
              profile.name.c_str(), smartctlA.size(), smartctlX.size(), smartctlSameLogs.size(), showSent.size(),
              showAllSent.size());
  EXPECT_LE(showAllSent.size(), smartctlSameLogs.size())
      << "show --all sent:\n" << Joined(showAllSent) << "smartctl -x -l error -l selftest sent:\n"
      << Joined(smartctlSameLogs);

  // The same read of the same profile as a simulated drive: the same commands, in the same order,
  // and each traced command is one the disk received.
  char pattern[] = "/tmp/ovixemu-simulated-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::filesystem::path folder = pattern;
  std::filesystem::copy_file(profile.path, folder / "drive.json", std::filesystem::copy_options::overwrite_existing);
  const ProgramRun simulated = machine.Run(OVIX_CLI_TOOL, {"--drives", folder.string(), "-d", "0", "show", "--trace"});
  std::filesystem::remove_all(folder);
  machine.TakeLog();
  EXPECT_EQ(TracedCommands(show.err), TracedCommands(simulated.err));
  EXPECT_EQ(showSent.size(), TracedCommands(show.err).size()) << show.err;
}

INSTANTIATE_TEST_SUITE_P(EmulatedProfiles, CommandCounts, testing::ValuesIn([] {
                           std::vector<EmulatedProfile> profiles = EmulatedProfiles();
                           std::erase_if(profiles, [](const EmulatedProfile& p) { return p.bridge != "sat16"; });
                           return profiles;
                         }()),
                         [](const testing::TestParamInfo<EmulatedProfile>& info) {
                           std::string name = info.param.name;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

const EmulatedProfile& ProfileNamed(const std::string& name) {
  static const std::vector<EmulatedProfile> profiles = EmulatedProfiles();
  for (const EmulatedProfile& profile : profiles) {
    if (profile.name == name) return profile;
  }
  throw std::runtime_error("no emulated profile " + name);
}

// Discovery names every disk from sysfs (the kernel's copy of IDENTIFY) without waking any.
TEST(List, NamesEveryEmulatedDiskFromSysfs) {
  const std::vector<EmulatedProfile> profiles = EmulatedProfiles();
  EmulatedMachine machine(profiles);
  const ProgramRun list = machine.Run(OVIX_CLI_TOOL, {"list", "--json"});
  ASSERT_EQ(list.exitStatus, 0) << list.err;
  const nlohmann::json drives = nlohmann::json::parse(list.out);
  ASSERT_EQ(drives.size(), profiles.size()) << list.out;
  for (std::size_t i = 0; i < profiles.size(); ++i) {
    const nlohmann::json recipe = nlohmann::json::parse(std::ifstream(std::string(OVIX_EMULATOR_RECIPES) + "/" +
                                                                      profiles[i].name + ".json"));
    EXPECT_EQ(drives[i]["os_device"], std::string("/dev/sd") + static_cast<char>('a' + i));
    EXPECT_EQ(drives[i]["model"], recipe["profile"]["model"]);
    EXPECT_EQ(drives[i]["serial"], recipe["profile"]["serial"]);
  }
  const std::vector<std::string> log = machine.TakeLog();
  EXPECT_EQ(CountContaining(log, "wake-up"), 0u) << Joined(log);
  EXPECT_EQ(CountContaining(log, " ata "), CountContaining(log, "cmd=E5")) << Joined(log);
}

TEST(PowerMode, ShowAllUnderStandbyPolicyKeepsASleepingDiskAsleep) {
  EmulatedMachine machine({ProfileNamed("hdd-standby")});
  const ProgramRun run =
      machine.Run(OVIX_CLI_TOOL, {"--power-mode", "standby", "-d", EmulatedMachine::Device(0), "show", "--all"});
  const std::vector<std::string> log = machine.TakeLog();
  EXPECT_EQ(CountContaining(log, "wake-up"), 0u) << Joined(log) << run.err;
  // Only CHECK POWER MODE reached the disk.
  EXPECT_EQ(CountContaining(log, " ata "), CountContaining(log, "cmd=E5")) << Joined(log);
  EXPECT_GE(CountContaining(log, "cmd=E5"), 1u);

  // The emulator's wake-up count is real: the same read without the policy wakes the disk once.
  machine.Run(OVIX_CLI_TOOL, {"--power-mode", "never", "-d", EmulatedMachine::Device(0), "show", "--all"});
  EXPECT_EQ(CountContaining(machine.TakeLog(), "wake-up"), 1u);
}

TEST(Sat12Bridge, SmartctlSendsNoFortyEightBitCommandThroughIt) {
  EmulatedMachine machine({ProfileNamed("bridge-28bit-only")});
  machine.Run(OVIX_SMARTCTL, {"-d", "sat,12", "-a", "-j", EmulatedMachine::Device(0)});
  const std::vector<std::string> a = AtaCommands(machine.TakeLog());
  machine.Run(OVIX_SMARTCTL, {"-d", "sat,12", "-x", "-j", EmulatedMachine::Device(0)});
  const std::vector<std::string> log = machine.TakeLog();
  const std::vector<std::string> x = AtaCommands(log);
  std::printf("%-28s smartctl -a %2zu, -x %2zu (sat,12)\n", "bridge-28bit-only", a.size(), x.size());
  EXPECT_EQ(CountContaining(x, kReadLogExt), 0u) << Joined(log);
  EXPECT_EQ(CountContaining(log, "scsi op=85"), 0u) << Joined(log);
  ASSERT_FALSE(a.empty());

  // The bridge refuses the 16-byte block as an unknown operation.
  machine.Run(OVIX_SMARTCTL, {"-d", "sat", "-i", "-j", EmulatedMachine::Device(0)});
  const std::vector<std::string> sixteen = machine.TakeLog();
  EXPECT_GE(CountContaining(sixteen, "scsi op=85 result=refused"), 1u) << Joined(sixteen);
  EXPECT_TRUE(AtaCommands(sixteen).empty()) << Joined(sixteen);
}

}  // namespace
}  // namespace ovix::emulator
