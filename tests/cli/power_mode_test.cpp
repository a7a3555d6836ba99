// Sleeping disks: under --power-mode a drive gets CHECK POWER MODE first, and nothing more while it
// is in a mode the policy leaves alone; such a drive is shown, counted and logged as asleep, never
// as failed, and a watch over many rounds does not wake it.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <regex>

#include "TestDrives.h"
#include "ToolRunner.h"
#include "WatchHarness.h"

namespace ovix::testing {
namespace {

std::string Profile(const std::string& serial, const std::string& powerMode) {
  return R"({"model": "M", "serial": ")" + serial + R"(", "firmware": "F", "power_mode": ")" + powerMode +
         R"(", "attributes": [{"id": 5, "flags": 51, "value": 100, "worst": 100, "raw": 0, "threshold": 36}]})";
}

// The commands of a traced run, counted per drive file and command name.
std::map<std::string, int> CommandsOf(const std::string& trace) {
  const std::regex line("trace: (\\S+) ([A-Z][A-Z -]*[A-Z]) features=.*");
  std::map<std::string, int> counts;
  std::istringstream in(trace);
  for (std::string text; std::getline(in, text);) {
    std::smatch m;
    if (std::regex_match(text, m, line)) ++counts[m.str(1) + " " + m.str(2)];
  }
  return counts;
}

// The sample drives with drives 1 and 3 asleep: a metrics round sends each of them exactly one
// command, and leaves their attribute and verdict series out. The awake ones get the log reads of
// the logs' series besides the S.M.A.R.T. sectors.
TEST(PowerMode, MetricsLeavesSleepingDrivesAloneAndSaysSo) {
  SimulatedDriveSet drives;
  for (const char* name : {"0-arvane-healthy-253.json", "2-terramede-failing.json", "4-nexora-no-temperature.json"}) {
    drives.Add(name, ReadFileBytes(SamplesPath() + "/" + name));
  }
  drives.Add("1-asleep.json", Profile("STANDBY-1", "standby"));
  drives.Add("3-asleep.json", Profile("SLEEP-3", "sleep"));
  const ToolRun run = RunOvixSmart({"--drives", drives.Path(), "--trace", "metrics"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  const std::map<std::string, int> commands = CommandsOf(run.Err);
  EXPECT_EQ(commands, (std::map<std::string, int>{{"1-asleep.json CHECK POWER MODE", 1},
                                                  {"3-asleep.json CHECK POWER MODE", 1},
                                                  {"0-arvane-healthy-253.json CHECK POWER MODE", 1},
                                                  {"0-arvane-healthy-253.json IDENTIFY DEVICE", 1},
                                                  {"0-arvane-healthy-253.json SMART RETURN STATUS", 1},
                                                  {"0-arvane-healthy-253.json SMART READ DATA", 1},
                                                  {"0-arvane-healthy-253.json SMART READ THRESHOLDS", 1},
                                                  {"0-arvane-healthy-253.json SMART READ LOG", 2},
                                                  {"0-arvane-healthy-253.json READ LOG EXT", 8},
                                                  {"2-terramede-failing.json CHECK POWER MODE", 1},
                                                  {"2-terramede-failing.json IDENTIFY DEVICE", 1},
                                                  {"2-terramede-failing.json SMART RETURN STATUS", 1},
                                                  {"2-terramede-failing.json SMART READ DATA", 1},
                                                  {"2-terramede-failing.json SMART READ THRESHOLDS", 1},
                                                  {"2-terramede-failing.json SMART READ LOG", 2},
                                                  {"2-terramede-failing.json READ LOG EXT", 8},
                                                  {"4-nexora-no-temperature.json CHECK POWER MODE", 1},
                                                  {"4-nexora-no-temperature.json IDENTIFY DEVICE", 1},
                                                  {"4-nexora-no-temperature.json SMART RETURN STATUS", 1},
                                                  {"4-nexora-no-temperature.json SMART READ DATA", 1},
                                                  {"4-nexora-no-temperature.json SMART READ THRESHOLDS", 1},
                                                  {"4-nexora-no-temperature.json SMART READ LOG", 3},
                                                  {"4-nexora-no-temperature.json READ LOG EXT", 1}}))
      << run.Err;
  for (const std::string expected : {
           "ovixsmart_read_skipped{device=\"1\",serial=\"STANDBY-1\"} 1\n",
           "ovixsmart_power_mode{device=\"1\",serial=\"STANDBY-1\",mode=\"standby\"} 1\n",
           "ovixsmart_power_mode{device=\"3\",serial=\"SLEEP-3\",mode=\"sleep\"} 1\n",
           "ovixsmart_read_skipped{device=\"0\",serial=\"L30F9Q2E\"} 0\n",
           "ovixsmart_drive_info{device=\"1\",model=\"M\",serial=\"STANDBY-1\",firmware=\"F\"} 1\n",
       }) {
    EXPECT_NE(run.Out.find(expected), std::string::npos) << expected << run.Out;
  }
  for (const std::string absent : {"serial=\"STANDBY-1\",attribute_id", "ovixsmart_health{device=\"1\"",
                                   "ovixsmart_drive_readable{device=\"1\"", "ovixsmart_health{device=\"3\""}) {
    EXPECT_EQ(run.Out.find(absent), std::string::npos) << absent;
  }

  // Every drive asleep: nothing could be read, and nothing failed.
  SimulatedDriveSet asleep;
  asleep.Add("0.json", Profile("S0", "standby"));
  const ToolRun only = RunOvixSmart({"--drives", asleep.Path(), "metrics"});
  EXPECT_EQ(only.Status, 0) << only.Err;
  EXPECT_EQ(only.Err, "");
  // --power-mode never reads it as before, without asking.
  const ToolRun never = RunOvixSmart({"--drives", asleep.Path(), "--power-mode", "never", "--trace", "metrics"});
  EXPECT_EQ(never.Status, 0) << never.Err;
  EXPECT_EQ(CommandsOf(never.Err).count("0.json CHECK POWER MODE"), 0u) << never.Err;
  EXPECT_EQ(CommandsOf(never.Err).at("0.json SMART READ DATA"), 1) << never.Err;
}

TEST(PowerMode, ShowReadsWhatItIsAskedUnlessToldToLeaveSleepingDrivesAlone) {
  SimulatedDriveSet drives;
  drives.Add("0.json", Profile("S0", "standby"));
  drives.Add("1.json", Profile("S1", "idle"));
  // A person asked for the data: by default show reads the drive, and does not ask its mode.
  const ToolRun plain = RunOvixSmart({"--drives", drives.Path(), "-d", "0", "--trace", "show", "--json"});
  EXPECT_EQ(plain.Status, 0) << plain.Err;
  const nlohmann::json read = nlohmann::json::parse(plain.Out);
  EXPECT_EQ(read.at("power_mode"), "unknown");
  EXPECT_EQ(read.at("read_skipped"), false);
  EXPECT_FALSE(read.at("attributes").empty());
  EXPECT_EQ(plain.Err.find("CHECK POWER MODE"), std::string::npos) << plain.Err;

  struct Case {
    const char* policy;
    const char* drive;
    bool skipped;
    const char* mode;
  };
  const Case cases[] = {
      {"sleep", "0", false, "standby"}, {"standby", "0", true, "standby"}, {"standby", "1", false, "idle"},
      {"idle", "1", true, "idle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.policy) + " drive " + c.drive);
    const ToolRun json = RunOvixSmart({"--drives", drives.Path(), "--power-mode", c.policy, "-d", c.drive, "show", "--json"});
    EXPECT_EQ(json.Status, 0) << json.Err;
    const nlohmann::json shown = nlohmann::json::parse(json.Out);
    EXPECT_EQ(shown.at("power_mode"), c.mode);
    EXPECT_EQ(shown.at("read_skipped"), c.skipped);
    EXPECT_EQ(shown.contains("attributes"), !c.skipped);
  }

  const ToolRun text = RunOvixSmart({"--drives", drives.Path(), "--power-mode", "standby", "-d", "0", "show"});
  EXPECT_EQ(text.Status, 0);
  EXPECT_EQ(text.Out,
            "Drive:       0\nModel:       M\nSerial:      S0\nFirmware:    F\nPower mode:  standby\n"
            "Not read: it is in standby, which --power-mode standby leaves alone.\n");
  // The commands that need the data say why they have none.
  const ToolRun csv = RunOvixSmart({"--drives", drives.Path(), "--power-mode", "standby", "-d", "0", "csv"});
  EXPECT_EQ(csv.Status, 2);
  EXPECT_EQ(csv.Err, "ovixsmart: drive 0 not read: it is in standby, which --power-mode standby leaves alone\n");
}

cli::WatchSettings EveryMinute(int maxSkips = 0) {
  cli::WatchSettings settings;
  settings.IntervalSeconds = 60;
  settings.MaxSkips = maxSkips;
  return settings;
}

constexpr cli::EpochSeconds kStart = 1765670000;

// A hundred rounds of a drive in standby send it nothing but CHECK POWER MODE; the stretch is
// logged once, raises no transition, and --once does not call the drive unreadable.
TEST(PowerMode, WatchNeverWakesAStandbyDriveAndLogsTheStretchOnce) {
  WatchHarness watch(kStart, EveryMinute());
  TestDrive drive;
  drive.PowerMode = "standby";
  watch.Put("0.json", drive);
  watch.Start();
  for (int round = 0; round < 100; ++round) {
    const cli::RoundResult result = watch.Round();
    EXPECT_EQ(result.Drives, 1);
    EXPECT_EQ(result.Worst, cli::WatchLevel::Good);
  }
  EXPECT_EQ(watch.Commands(), (std::map<std::string, int>{{"CHECK POWER MODE", 100}}));
  const std::vector<std::string> log = watch.TakeLog();
  ASSERT_EQ(log.size(), 1u) << ::testing::PrintToString(log);
  EXPECT_NE(log[0].find("drive 0 (TEST MODEL, serial SERIAL-A): skipped: in standby"), std::string::npos) << log[0];
}

// A drive read while awake, then asleep: its state keeps the level it had, notes the power mode,
// and no transition is raised; with --max-skips 10 it is read on the eleventh round.
TEST(PowerMode, WatchKeepsASleepingDrivesStateAndReadsItAfterMaxSkips) {
  WatchHarness watch(kStart, EveryMinute(10));
  TestDrive drive;
  drive.Reallocated = 8;  // caution
  watch.Put("0.json", drive);
  watch.Start();
  EXPECT_EQ(watch.Round().Worst, cli::WatchLevel::Caution);
  watch.TakeLog();

  drive.PowerMode = "standby";
  watch.Put("0.json", drive);  // the drive set is loaded again: the drive is now in standby
  for (int round = 0; round < 10; ++round) EXPECT_EQ(watch.Round().Worst, cli::WatchLevel::Caution);
  const std::vector<std::string> asleep = watch.TakeLog();
  ASSERT_EQ(asleep.size(), 1u) << ::testing::PrintToString(asleep);
  EXPECT_NE(asleep[0].find(": skipped: in standby"), std::string::npos);
  const std::string state = ReadFileBytes(watch.StateFolder() + "/SERIAL-A.state");
  EXPECT_NE(state.find("\nlevel caution\n"), std::string::npos) << state;
  EXPECT_NE(state.find("\npower-mode standby\nskipped 1\n"), std::string::npos) << state;
  EXPECT_EQ(watch.Commands().count("SMART READ DATA"), 1u) << "read once, before it slept";

  watch.Round();  // the eleventh round in a row: read anyway, which wakes it
  EXPECT_EQ(watch.Commands().at("SMART READ DATA"), 2);
  EXPECT_EQ(watch.TakeLog(), std::vector<std::string>{}) << "the level stood: no transition";
  const std::string after = ReadFileBytes(watch.StateFolder() + "/SERIAL-A.state");
  EXPECT_EQ(after.find("skipped 1"), std::string::npos) << after;
}

// A drive whose standby timer sends it back to standby after every read: over 110 rounds,
// --max-skips 10 reads it every eleventh round, which wakes it 10 times; without --max-skips it is
// never woken.
TEST(PowerMode, MaxSkipsWakesADriveThatFallsAsleepAgainOncePerElevenRounds) {
  for (const int maxSkips : {0, 10}) {
    SCOPED_TRACE(maxSkips);
    WatchHarness watch(kStart, EveryMinute(maxSkips));
    TestDrive drive;
    drive.PowerMode = "standby";
    drive.StandbyTimer = true;
    watch.Put("0.json", drive);
    watch.Start();
    for (int round = 0; round < 110; ++round) watch.Round();
    const std::map<std::string, int>& commands = watch.Commands();
    // Asked in every round but those that read the drive anyway.
    EXPECT_EQ(commands.at("CHECK POWER MODE"), maxSkips == 0 ? 110 : 100);
    EXPECT_EQ(commands.count("SMART READ DATA") ? commands.at("SMART READ DATA") : 0, maxSkips == 0 ? 0 : 10);
  }
}

}  // namespace
}  // namespace ovix::testing
