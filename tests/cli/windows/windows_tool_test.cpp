// ovixsmart.exe on Windows: the same bytes as the Linux build on the sample drives (LF line ends
// included: standard output is binary), and the machine's disks under Wine, which open but answer
// no SMART request.
#include <gtest/gtest.h>

#include "TestDrives.h"
#include "ToolRunner.h"
#include "WineDetection.h"

namespace ovix::testing {
namespace {

TEST(WindowsTool, SampleShowPrintsTheLinuxBuildsTextByteForByte) {
  const ToolRun run = RunOvixSmart({"--sample", "show"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out, ReadFileBytes(GoldenPath("show-0-healthy-253.txt")));
  EXPECT_EQ(run.Out.find('\r'), std::string::npos);
  EXPECT_EQ(run.Err, "");
}

TEST(WindowsTool, ReportToStandardOutputKeepsTheReportsOwnLineEnds) {
  const ToolRun run = RunOvixSmart({"--sample", "-d", "1", "report", "-o", "-"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(run.Out.find("Serial Number:    S0VKJ1RP402157\r\n"), std::string::npos) << run.Out;
  EXPECT_EQ(run.Out.find("\r\r"), std::string::npos);
}

// watch rounds run as on Linux; running a program for a change is not there yet, and saying so
// before the first round beats failing at the first change.
TEST(WindowsTool, WatchRunsRoundsAndRefusesExec) {
  TempDir state;
  const ToolRun once = RunOvixSmart({"--sample", "watch", "--once", "--state-dir", state.Path()});
  EXPECT_EQ(once.Status, 4) << once.Err;
  EXPECT_NE(once.Err.find("<3>drive 2 (TERRAMEDE TM9250B4S, serial 5TM2HQ8W): first seen, bad"), std::string::npos)
      << once.Err;

  const ToolRun exec =
      RunOvixSmart({"--sample", "watch", "--once", "--state-dir", state.Path(), "--exec", "C:\\notify.exe"});
  EXPECT_EQ(exec.Status, 1);
  EXPECT_EQ(exec.Out, "");
  EXPECT_EQ(exec.Err, "ovixsmart: --exec is not available on Windows: watch cannot run a program there yet\n");
}

TEST(WineSystemDrives, NoDriveFoundAndTheTraceShowsTheRefusedRequest) {
  if (!RunningUnderWine()) GTEST_SKIP() << "what the machine's disks answer is known under Wine only";
  const ToolRun list = RunOvixSmart({"list"});
  EXPECT_EQ(list.Status, 2);
  EXPECT_EQ(list.Out, "");
  EXPECT_EQ(list.Err, "ovixsmart: no drive found\n");

  const ToolRun traced = RunOvixSmart({"--trace", "show"});
  EXPECT_EQ(traced.Status, 2);
  EXPECT_NE(traced.Err.find("trace: \\\\.\\PhysicalDrive0 SMART_RCV_DRIVE_DATA features=00 count=01 number=01 "
                            "cyl_low=00 cyl_high=00 drive_head=A0 command=EC drive=0 buffer=512 in=32 out=528 "
                            "-> failed (error 50)\n"),
            std::string::npos)
      << traced.Err;
  EXPECT_NE(traced.Err.find("ovixsmart: no drive found\n"), std::string::npos) << traced.Err;
}

}  // namespace
}  // namespace ovix::testing
