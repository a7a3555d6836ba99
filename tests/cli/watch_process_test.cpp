// ovixsmart watch as a process: --once exit statuses, SIGTERM/SIGINT/SIGHUP, SIGKILL while the
// state is written, and hostile drive strings on their way to the --exec program.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/stat.h>
#endif

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "DriveState.h"
#include "TestDrives.h"
#include "ToolRunner.h"
#include "WatchHarness.h"

namespace ovix::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

TestDrive Drive(const std::string& serial) {
  TestDrive drive;
  drive.Serial = serial;
  return drive;
}

TestDrive Caution() {
  TestDrive drive = Drive("CAUTION");
  drive.Reallocated = 8;
  return drive;
}

TestDrive Bad() {
  TestDrive drive = Drive("BAD");
  drive.ReallocatedValue = 20;
  return drive;
}

TestDrive Unreadable() {
  TestDrive drive = Drive("UNREADABLE");
  drive.Unreadable = true;
  return drive;
}

TEST(WatchProcess, OnceEndsWithTheStatusOfTheWorstDrive) {
  struct Case {
    const char* Name;
    std::vector<TestDrive> Drives;
    int Status;
  };
  const Case kCases[] = {
      {"all good", {Drive("A"), Drive("B")}, 0},
      {"caution", {Drive("A"), Caution()}, 3},
      {"bad", {Caution(), Bad(), Drive("A")}, 4},
      {"unreadable", {Drive("A"), Unreadable()}, 2},
      {"bad outranks unreadable", {Unreadable(), Bad()}, 4},
      {"unreadable outranks caution", {Caution(), Unreadable()}, 2},
      {"no drive", {}, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    TempDir drives;
    TempDir state;
    for (std::size_t i = 0; i < c.Drives.size(); ++i) {
      WriteFileBytes(drives.File(std::to_string(i) + ".json"), c.Drives[i].Json());
    }
    const ToolRun run = RunOvixSmart({"--drives", drives.Path(), "watch", "--once", "--state-dir", state.Path()});
    EXPECT_EQ(run.Status, c.Status) << run.Err;
    EXPECT_EQ(run.Out, "");
  }
}

TEST(WatchProcess, OnceOnTheSamplesAndAQuietSecondRound) {
  TempDir state;
  const ToolRun first = RunOvixSmart({"--sample", "watch", "--once", "--state-dir", state.Path()});
  EXPECT_EQ(first.Status, 4) << first.Err;  // the failing sample drive
  EXPECT_NE(first.Err.find("<3>drive 2 (TERRAMEDE TM9250B4S, serial 5TM2HQ8W): first seen, bad"), std::string::npos)
      << first.Err;
  const ToolRun second = RunOvixSmart({"--sample", "watch", "--once", "--state-dir", state.Path()});
  EXPECT_EQ(second.Status, 4);
  EXPECT_EQ(second.Err, "") << "a quiet round logs nothing";
}

TEST(WatchProcess, OnceWithoutDrivesSaysWhereItFoundNone) {
  TempDir drives;
  TempDir state;
  const ToolRun run = RunOvixSmart({"--drives", drives.Path(), "watch", "--once", "--state-dir", state.Path()});
  EXPECT_EQ(run.Status, 2);
  EXPECT_EQ(run.Err, "<3>no drive found in " + drives.Path() + "\n");
}

TEST(WatchProcess, TheIntervalIsOneSecondToADay) {
  for (const char* interval : {"0", "86401"}) {
    const ToolRun run = RunOvixSmart({"--sample", "watch", "--interval", interval});
    EXPECT_EQ(run.Status, 1) << interval;
    EXPECT_EQ(run.Err.rfind("--interval: must be 1 to 86400 seconds\n", 0), 0u) << run.Err;
  }
}

TEST(WatchProcess, UsageErrors) {
  const std::vector<std::vector<std::string>> kCases = {
      {"--sample", "watch", "--interval", "-1"},
      {"--sample", "watch", "--interval", "1.5"},
      {"--sample", "watch", "--interval", "0"},
      {"--sample", "watch", "--exec-timeout", "0"},
      {"--sample", "watch", "--remind", "x"},
      {"--sample", "watch", "--self-test", "short@daily/25:00"},
      {"--sample", "watch", "--self-test", "long@daily/02:00"},
  };
  for (const auto& arguments : kCases) {
    const ToolRun run = RunOvixSmart(arguments);
    EXPECT_EQ(run.Status, 1) << ::testing::PrintToString(arguments) << run.Err;
  }
}

#ifndef _WIN32  // signals, and --exec programs that are shell scripts
std::string Script(const TempDir& dir, const std::string& name, const std::string& body) {
  const std::string path = dir.File(name);
  WriteFileBytes(path, "#!/bin/sh\n" + body);
  chmod(path.c_str(), 0755);
  return path;
}

class WatchSignals : public ::testing::Test {
 protected:
  WatchSignals() { WriteFileBytes(drives.File("0.json"), Drive("SERIAL-A").Json()); }
  std::vector<std::string> Arguments(std::vector<std::string> extra) {
    std::vector<std::string> arguments = {"--drives", drives.Path(), "watch", "--state-dir", state.Path()};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
  }
  TempDir drives;
  TempDir state;
  TempDir output;
};

TEST_F(WatchSignals, TermAndIntEndTheSleepWithStatusZeroWithinASecond) {
  for (int signal : {SIGTERM, SIGINT}) {
    BackgroundTool watch(Arguments({"--interval", "3600"}), output.Path());
    ASSERT_TRUE(watch.WaitForError("first seen", 30) || watch.WaitForError("SERIAL-A", 0)) << watch.Err();
    const auto sent = Clock::now();
    watch.Signal(signal);
    EXPECT_EQ(watch.Wait(1.0), 0) << watch.Err();
    EXPECT_LT(Clock::now() - sent, std::chrono::seconds(1));
    EXPECT_NE(watch.Err().find("<6>stopped"), std::string::npos) << watch.Err();
    fs::remove_all(state.Path() + "/SERIAL-A.state");
  }
}

// Rounds one second apart: in 3.5 s after the first, three or four more (the schedule once worked
// in whole seconds of a coarse clock, and ran about two rounds a second).
TEST_F(WatchSignals, RoundsComeOneIntervalApart) {
  BackgroundTool watch(Arguments({"--interval", "1", "-v"}), output.Path());
  ASSERT_TRUE(watch.WaitForError("round done", 30)) << watch.Err();
  std::this_thread::sleep_for(std::chrono::milliseconds(3500));
  watch.Signal(SIGTERM);
  EXPECT_EQ(watch.Wait(5.0), 0) << watch.Err();
  const std::string log = watch.Err();
  int rounds = 0;
  for (std::size_t at = log.find("round done"); at != std::string::npos; at = log.find("round done", at + 1)) ++rounds;
  EXPECT_GE(rounds, 3) << log;
  EXPECT_LE(rounds, 5) << log;
}

TEST_F(WatchSignals, TermWhileTheProgramHangsStopsBoth) {
  TempDir scripts;
  const std::string program = Script(scripts, "hangs", "echo $$ > \"$0.pid\"\nexec sleep 60\n");
  WriteFileBytes(drives.File("0.json"), Bad().Json());
  BackgroundTool watch(Arguments({"--exec", program, "--exec-timeout", "600"}), output.Path());
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (!fs::exists(program + ".pid") && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const auto sent = Clock::now();
  watch.Signal(SIGTERM);
  EXPECT_EQ(watch.Wait(1.0), 0) << watch.Err();
  EXPECT_LT(Clock::now() - sent, std::chrono::seconds(1));
  const int pid = std::stoi(ReadFileBytes(program + ".pid"));
  bool gone = false;
  for (int i = 0; i < 100 && !gone; ++i, std::this_thread::sleep_for(std::chrono::milliseconds(10))) {
    gone = kill(pid, 0) != 0;
  }
  EXPECT_TRUE(gone) << "the program outlived watch";
}

TEST_F(WatchSignals, HangUpStartsARoundAtOnce) {
  BackgroundTool watch(Arguments({"--interval", "3600"}), output.Path());
  ASSERT_TRUE(watch.WaitForError("first seen, good", 30)) << watch.Err();
  TestDrive bad = Bad();
  bad.Serial = "SERIAL-A";
  WriteFileBytes(drives.File(".new"), bad.Json());
  fs::rename(drives.File(".new"), drives.File("0.json"));
  watch.Signal(SIGHUP);
  EXPECT_TRUE(watch.WaitForError("level good -> bad", 5)) << watch.Err();
  EXPECT_NE(watch.Err().find("<6>hang-up: starting a round now"), std::string::npos);
  watch.Signal(SIGTERM);
  EXPECT_EQ(watch.Wait(5), 0);
}

// Rounds back to back while the drive flips between two states, so that nearly every round
// rewrites the state file; a SIGKILL at a random moment must leave a whole file, old or new. Each
// flip comes with a hang-up, which starts the next round at once.
TEST_F(WatchSignals, KillWhileStateIsWrittenLeavesTheOldOrTheNewFile) {
  TestDrive flip = Bad();
  flip.Serial = "SERIAL-A";
  const std::string versions[2] = {Drive("SERIAL-A").Json(), flip.Json()};
  std::mt19937 random(20261216);
  int written = 0;
  for (int attempt = 0; attempt < 10; ++attempt) {
    BackgroundTool watch(Arguments({"--interval", "1"}), output.Path());
    // Its signal handlers are in place once it says what it watches.
    EXPECT_TRUE(watch.WaitForError("watching ", 30)) << watch.Err();
    std::atomic<bool> stop{false};
    std::thread flipper([&] {
      for (int i = 0; !stop; ++i) {
        WriteFileBytes(drives.File(".new"), versions[i % 2]);
        fs::rename(drives.File(".new"), drives.File("0.json"));
        watch.Signal(SIGHUP);
        std::this_thread::sleep_for(std::chrono::microseconds(300));
      }
    });
    // Killed only once rounds see the drive change, so that state writes are under way; on a
    // busy machine the first rounds can take longer than the random delay below.
    // (No ASSERT here: it would leave the flipper thread running.)
    EXPECT_TRUE(watch.WaitForError("level ", 30)) << "the drive never changed between rounds: " << watch.Err();
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 100));
    // The flipper stops first, so that no hang-up can reach another process once this one is gone;
    // the round its last hang-up started is still writing.
    stop = true;
    flipper.join();
    watch.Signal(SIGKILL);
    EXPECT_EQ(watch.Wait(5), 128 + SIGKILL) << watch.Err();
    for (const auto& entry : fs::directory_iterator(state.Path())) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with('.')) continue;  // a temporary the kill cut short; never read
      if (name.starts_with("history.db")) continue;  // the history store beside the state files
      std::string problem;
      EXPECT_TRUE(cli::ParseDriveState(ReadFileBytes(entry.path().string()), problem)) << name << ": " << problem;
      ++written;
    }
  }
  EXPECT_GT(written, 0);
  const ToolRun after = RunOvixSmart(Arguments({"--once"}));
  EXPECT_EQ(after.Err.find("damaged"), std::string::npos) << after.Err;
}

TEST(WatchProcess, HostileDriveStringsReachTheProgramOnlyAsEnvironmentValues) {
  TempDir drives;
  TempDir state;
  TempDir work;
  TempDir scripts;
  TestDrive hostile = Bad();
  hostile.Serial = "$(touch P);'\\\"\\n`x`";  // JSON escapes: a quote and a newline
  hostile.Model = "`touch Q` && echo \\\"; touch R";
  WriteFileBytes(drives.File("0.json"), hostile.Json());
  const std::string program = Script(scripts, "record",
                                     "printf '%s' \"$#\" > \"$0.args\"\n"
                                     "printf '%s' \"$OVIXSMART_SERIAL\" > \"$0.serial\"\n"
                                     "printf '%s' \"$OVIXSMART_MODEL\" > \"$0.model\"\n"
                                     "printf '%s' \"$OVIXSMART_MESSAGE\" > \"$0.message\"\n");
  const ToolRun run = RunOvixSmart(
      {"--drives", drives.Path(), "watch", "--once", "--state-dir", state.Path(), "--exec", program}, work.Path());
  EXPECT_EQ(run.Status, 4) << run.Err;
  for (const char* planted : {"P", "Q", "R"}) {
    EXPECT_FALSE(fs::exists(work.File(planted)) || fs::exists(scripts.File(planted))) << planted << " was run";
  }
  EXPECT_EQ(ReadFileBytes(program + ".args"), "0");
  EXPECT_EQ(ReadFileBytes(program + ".serial"), "$(touch P);'\"\\x0A`x`");  // the newline made visible
  EXPECT_EQ(ReadFileBytes(program + ".model"), "`touch Q` && echo \"; touch R");
  EXPECT_NE(ReadFileBytes(program + ".message").find("first seen, bad"), std::string::npos);
  // One log line for the drive: the newline does not split it.
  EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
  EXPECT_EQ(fs::exists(state.File("%24%28touch%20P%29%3B%27%22%0A%60x%60.state")), true);
}

#endif

}  // namespace
}  // namespace ovix::testing
