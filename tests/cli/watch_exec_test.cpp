// The --exec program: started without a shell, drive data only in its environment, and a program
// that fails, hangs or cannot be started is stopped and described, never waited for forever.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "ExecRunner.h"
#include "TestDrives.h"

namespace ovix::cli {
namespace {

using namespace std::chrono_literals;
using ovix::testing::ReadFileBytes;
using ovix::testing::TempDir;
using ovix::testing::WriteFileBytes;

std::string Script(const TempDir& dir, const std::string& name, const std::string& body) {
  const std::string path = dir.File(name);
  WriteFileBytes(path, "#!/bin/sh\n" + body);
  chmod(path.c_str(), 0755);
  return path;
}

TEST(WatchExec, TheProgramGetsItsPathAloneAndTheVariables) {
  TempDir dir;
  const std::string program = Script(dir, "record", "echo \"$#\" > \"$0.args\"\nenv > \"$0.env\"\n");
  setenv("OVIXSMART_SERIAL", "from the caller", 1);
  const ExecRunner runner(program, 5s, nullptr);
  const ExecOutcome outcome = runner.Run({{"OVIXSMART_EVENT", "level"}, {"OVIXSMART_SERIAL", "S1"}});
  unsetenv("OVIXSMART_SERIAL");
  EXPECT_EQ(outcome.Result, ExecOutcome::Succeeded) << outcome.Detail;
  EXPECT_EQ(ReadFileBytes(program + ".args"), "0\n");
  const std::string env = ReadFileBytes(program + ".env");
  EXPECT_NE(env.find("OVIXSMART_EVENT=level\n"), std::string::npos) << env;
  EXPECT_NE(env.find("OVIXSMART_SERIAL=S1\n"), std::string::npos) << env;
  EXPECT_EQ(env.find("from the caller"), std::string::npos) << env;
  EXPECT_NE(env.find("PATH="), std::string::npos) << "the rest of the environment is kept";
}

TEST(WatchExec, FailuresAreDescribed) {
  TempDir dir;
  struct Case {
    std::string Program;
    ExecOutcome::Kind Result;
    const char* Description;
  };
  const Case kCases[] = {
      {Script(dir, "fails", "exit 3\n"), ExecOutcome::Failed, "failed: exited with status 3"},
      {Script(dir, "killed", "kill -9 $$\n"), ExecOutcome::Failed, "failed: killed by signal 9"},
      {dir.File("missing"), ExecOutcome::NotStarted, "could not be started: No such file or directory"},
      {dir.Path(), ExecOutcome::NotStarted, "could not be started: Permission denied"},
  };
  for (const Case& c : kCases) {
    const ExecRunner runner(c.Program, 5s, nullptr);
    const ExecOutcome outcome = runner.Run({});
    EXPECT_EQ(outcome.Result, c.Result) << c.Program;
    EXPECT_EQ(DescribeOutcome(outcome, 5s), c.Description) << c.Program;
  }
}

// Whether the process whose pid the script wrote to the file still runs. A file the script never
// wrote fails the test (its child never started, so nothing was shown) instead of ending it.
bool Alive(const std::string& pidFile) {
  std::string text;
  try {
    text = ReadFileBytes(pidFile);
  } catch (const std::exception&) {
  }
  if (text.find_first_of("0123456789") == std::string::npos) {
    ADD_FAILURE() << pidFile << " was never written: the script's child did not start in time";
    return false;
  }
  return kill(std::stoi(text), 0) == 0;
}

TEST(WatchExec, AHangingProgramIsStoppedWithEverythingItStarted) {
  TempDir dir;
  // The script waits for a child of its own; both must go.
  const std::string program = Script(dir, "hangs", "sleep 60 &\necho $! > \"$0.child\"\nwait\n");
  // Time enough for the script to start its child on a loaded machine.
  const ExecRunner runner(program, 2s, nullptr);
  const auto start = std::chrono::steady_clock::now();
  const ExecOutcome outcome = runner.Run({});
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(outcome.Result, ExecOutcome::TimedOut);
  EXPECT_EQ(DescribeOutcome(outcome, 2s), "ran longer than 2 s and was stopped");
  EXPECT_EQ(DescribeOutcome(outcome, 300ms), "ran longer than 300 ms and was stopped");
  EXPECT_LT(took, 5s);
  // The grandchild was killed with the group; give the kernel a moment to reap it (init does).
  bool gone = false;
  for (int i = 0; i < 100 && !gone; ++i, std::this_thread::sleep_for(20ms)) gone = !Alive(program + ".child");
  EXPECT_TRUE(gone);
}

#ifdef __linux__
// A child that leaves the program's session (setsid) and ignores SIGTERM, with a child of its own:
// both end with the program, whether it exits or overruns its time.
TEST(WatchExec, ProcessesThatLeftTheGroupEndWithTheProgram) {
  struct Case {
    const char* Name;
    const char* Ending;
    std::chrono::milliseconds Timeout;
    ExecOutcome::Kind Result;
  };
  const Case kCases[] = {
      {"exits", "exit 0\n", 10s, ExecOutcome::Succeeded},
      {"fails", "exit 4\n", 10s, ExecOutcome::Failed},
      {"hangs", "sleep 60\n", 3s, ExecOutcome::TimedOut},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    const std::string program = Script(dir, c.Name,
                                       "setsid sh -c 'trap \"\" TERM; sleep 60 & echo $! > \"$0.grandchild\"; "
                                       "echo $$ > \"$0.child\"; wait' \"$0\" &\n"
                                       "while [ ! -s \"$0.child\" ] || [ ! -s \"$0.grandchild\" ]; do\n"
                                       "  sleep 0.05\n"
                                       "done\n" +
                                           std::string(c.Ending));
    const ExecRunner runner(program, c.Timeout, nullptr);
    const ExecOutcome outcome = runner.Run({});
    EXPECT_EQ(outcome.Result, c.Result) << outcome.Detail;
    // Ended and reaped by the time Run returns: no moment of grace.
    EXPECT_FALSE(Alive(program + ".child"));
    EXPECT_FALSE(Alive(program + ".grandchild"));
  }
}
#endif

TEST(WatchExec, AStopRequestEndsTheProgramAtOnce) {
  TempDir dir;
  const std::string program = Script(dir, "hangs", "sleep 60\n");
  const auto start = std::chrono::steady_clock::now();
  const ExecRunner runner(program, 60s, [&] { return std::chrono::steady_clock::now() - start > 100ms; });
  const ExecOutcome outcome = runner.Run({});
  EXPECT_EQ(outcome.Result, ExecOutcome::Abandoned);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

}  // namespace
}  // namespace ovix::cli
