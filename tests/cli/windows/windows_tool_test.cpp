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
