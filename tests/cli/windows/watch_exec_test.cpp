// The --exec program on Windows: started without a shell, drive data only in its environment, and a
// program that fails, hangs or cannot be started is stopped with what it started and described.
// The program is a small probe copied under the name that chooses what it does.
#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <thread>

#include "ExecRunner.h"
#include "TestDrives.h"

namespace ovix::cli {
namespace {

using namespace std::chrono_literals;
using ovix::testing::ReadFileBytes;
using ovix::testing::TempDir;

// Copies the probe into the directory under the role's name. The probe reads its role from the
// stem of its own file name, so "fails.exe" exits with 3. copy_file throws if the target exists,
// so a role can be copied once per directory. The returned path is also the prefix of the .args,
// .env and .child files the probe writes.
std::string Probe(const TempDir& dir, const std::string& role) {
  const std::string path = dir.File(role + ".exe");
  std::filesystem::copy_file(OVIX_EXEC_PROBE, path);
  return path;
}

// An id that cannot be opened counts as ended. An ended process can still be opened while some
// handle to it remains, so the wait with a timeout of 0 asks whether it has finished without
// blocking.
bool ProcessEnded(DWORD id) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
  if (process == nullptr) return true;
  const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}

TEST(WindowsWatchExec, TheProgramGetsItsPathAloneAndTheVariables) {
  TempDir dir;
  const std::string program = Probe(dir, "record");
  // Set in the test's own environment in lower case: the runner's OVIXSMART_SERIAL has to replace
  // it, not stand beside it.
  SetEnvironmentVariableA("ovixsmart_serial", "from the caller");  // names are case-blind here
  const ExecRunner runner(program, 10s, nullptr);
  const ExecOutcome outcome =
      runner.Run({{"OVIXSMART_EVENT", "level"}, {"OVIXSMART_MODEL", "a & b | c > d"}, {"OVIXSMART_SERIAL", "S1"}});
  // A null value deletes the variable, so later tests in this process do not inherit it.
  SetEnvironmentVariableA("ovixsmart_serial", nullptr);
  EXPECT_EQ(outcome.Result, ExecOutcome::Succeeded) << outcome.Detail;
  // The probe writes argc - 1, so "0" means that nothing followed the program's own name.
  EXPECT_EQ(ReadFileBytes(program + ".args"), "0");
  const std::string env = ReadFileBytes(program + ".env");
  EXPECT_NE(env.find("OVIXSMART_EVENT=level\n"), std::string::npos) << env;
  EXPECT_NE(env.find("OVIXSMART_MODEL=a & b | c > d\n"), std::string::npos) << env;
  EXPECT_NE(env.find("OVIXSMART_SERIAL=S1\n"), std::string::npos) << env;
  EXPECT_EQ(env.find("from the caller"), std::string::npos) << env;
  // The leading newline lets the first entry match too, and upper case is needed because Windows
  // may spell the name "Path".
  std::string names = "\n" + env;
  for (char& c : names) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_NE(names.find("\nPATH="), std::string::npos) << "the rest of the environment is kept";
}

TEST(WindowsWatchExec, FailuresAreDescribed) {
  TempDir dir;
  struct Case {
    std::string Program;
    ExecOutcome::Kind Result;
    const char* DescriptionStart;
  };
  // The last two rows fail before any process exists: one path names no file, the other names a
  // directory.
  const Case kCases[] = {
      {Probe(dir, "fails"), ExecOutcome::Failed, "failed: exited with status 3"},
      {Probe(dir, "crashes"), ExecOutcome::Failed, "failed: ended by exception 0xC0000005"},
      {dir.File("missing.exe"), ExecOutcome::NotStarted, "could not be started: "},
      {dir.Path(), ExecOutcome::NotStarted, "could not be started: "},
  };
  for (const Case& c : kCases) {
    const ExecRunner runner(c.Program, 10s, nullptr);
    const ExecOutcome outcome = runner.Run({});
    EXPECT_EQ(outcome.Result, c.Result) << c.Program;
    const std::string description = DescribeOutcome(outcome, 10s);
    // rfind with position 0 is a starts-with test; the system's own wording after the prefix is
    // left open.
    EXPECT_EQ(description.rfind(c.DescriptionStart, 0), 0u) << c.Program << ": " << description;
    if (c.Result == ExecOutcome::NotStarted) {
      EXPECT_GT(outcome.Detail.size(), 0u) << "the system's reason is given";
    }
  }
}

// The probe and its child each sleep for 60 s, so finishing within 10 s shows that they were
// stopped and did not run out. The 3 s limit gives the child time to write its process id first.
TEST(WindowsWatchExec, AHangingProgramIsStoppedWithEverythingItStarted) {
  TempDir dir;
  const std::string program = Probe(dir, "hangs");
  const ExecRunner runner(program, 3s, nullptr);
  const auto start = std::chrono::steady_clock::now();
  const ExecOutcome outcome = runner.Run({});
  EXPECT_EQ(outcome.Result, ExecOutcome::TimedOut);
  EXPECT_EQ(DescribeOutcome(outcome, 3s), "ran longer than 3 s and was stopped");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  const std::string child = ReadFileBytes(program + ".child");
  // Has to be fatal, because std::stoul below throws on an empty string.
  ASSERT_FALSE(child.empty()) << "the probe's child did not start";
  bool ended = false;
  // The child may end slightly after Run returns, so it is polled for about 2 s (100 times 20 ms),
  // far less than its own 60 s sleep.
  for (int i = 0; i < 100 && !ended; ++i, std::this_thread::sleep_for(20ms)) {
    ended = ProcessEnded(static_cast<DWORD>(std::stoul(child)));
  }
  EXPECT_TRUE(ended) << "the child the program started was left running";
}

TEST(WindowsWatchExec, AStopRequestEndsTheProgramAtOnce) {
  TempDir dir;
  const std::string program = Probe(dir, "hangs");
  const auto start = std::chrono::steady_clock::now();
  // The callback turns true after 300 ms, long before the 60 s limit, so the outcome must be
  // Abandoned and not TimedOut.
  const ExecRunner runner(program, 60s, [&] { return std::chrono::steady_clock::now() - start > 300ms; });
  EXPECT_EQ(runner.Run({}).Result, ExecOutcome::Abandoned);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

}  // namespace
}  // namespace ovix::cli
