// ovixsmart.exe on Windows: the same bytes as the Linux build on the sample drives (LF line ends
// included: standard output is binary), and the machine's disks under Wine, which open but answer
// no SMART request and no NVMe query.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "TestDrives.h"
#include "ToolRunner.h"
#include "WineDetection.h"

namespace ovix::testing {
namespace {

TEST(WindowsTool, SampleShowPrintsTheLinuxBuildsTextByteForByte) {
  const ToolRun run = RunOvixSmart({"--sample", "show"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  ExpectMatchesGolden(run.Out, "show-0-healthy-253.txt");
  EXPECT_EQ(run.Out.find('\r'), std::string::npos);
  EXPECT_EQ(run.Err, "");
}

TEST(WindowsTool, ReportToStandardOutputKeepsTheReportsOwnLineEnds) {
  const ToolRun run = RunOvixSmart({"--sample", "-d", "1", "report", "-o", "-"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(run.Out.find("Serial Number:    S0VKJ1RP402157\r\n"), std::string::npos) << run.Out;
  EXPECT_EQ(run.Out.find("\r\r"), std::string::npos);
}

// watch rounds run as on Linux, and each change runs the --exec program with the drive's data.
TEST(WindowsTool, WatchRunsRoundsAndTheProgramForEachChange) {
  TempDir state;
  TempDir programs;
  const std::string program = programs.File("record.exe");
  std::filesystem::copy_file(OVIX_EXEC_PROBE, program);
  const ToolRun once =
      RunOvixSmart({"--sample", "watch", "--once", "--state-dir", state.Path(), "--exec", program});
  EXPECT_EQ(once.Status, 4) << once.Err;
  EXPECT_NE(once.Err.find("<3>drive 2 (TERRAMEDE TM9250B4S, serial 5TM2HQ8W): first seen, bad"), std::string::npos)
      << once.Err;
  EXPECT_EQ(once.Err.find("--exec"), std::string::npos) << once.Err;
  const std::string env = ReadFileBytes(program + ".env");
  EXPECT_NE(env.find("OVIXSMART_EVENT="), std::string::npos) << env;
  EXPECT_NE(env.find("OVIXSMART_LEVEL="), std::string::npos) << env;
}

// Without --state-dir the state goes to OvixSmart in the program-data folder.
TEST(WindowsTool, WatchKeepsItsStateInProgramDataByDefault) {
  TempDir programData;
  const std::string previous = std::getenv("ProgramData") != nullptr ? std::getenv("ProgramData") : "";
  _putenv_s("ProgramData", programData.Path().c_str());
  const ToolRun once = RunOvixSmart({"--sample", "watch", "--once"});
  _putenv_s("ProgramData", previous.c_str());
  EXPECT_EQ(once.Status, 4) << once.Err;
  EXPECT_TRUE(std::filesystem::exists(programData.File("OvixSmart/5TM2HQ8W.state"))) << once.Err;
}

const std::string kNoDriveFound =
    "ovixsmart: no drive found: looked for ATA and NVMe disks (PhysicalDrive0 to PhysicalDrive255); --sample "
    "shows the bundled sample drives\n";

TEST(WineSystemDrives, NoDriveFoundAndTheTraceShowsTheRefusedRequest) {
  if (!RunningUnderWine()) GTEST_SKIP() << "what the machine's disks answer is known under Wine only";
  const ToolRun list = RunOvixSmart({"list"});
  EXPECT_EQ(list.Status, 2);
  EXPECT_EQ(list.Out, "");
  EXPECT_EQ(list.Err, kNoDriveFound);

  const ToolRun traced = RunOvixSmart({"--trace", "show"});
  EXPECT_EQ(traced.Status, 2);
  // Discovery's IDENTIFY, named by the disk's own path, and Wine's refusal.
  EXPECT_NE(traced.Err.find("trace: \\\\.\\PhysicalDrive0 IDENTIFY DEVICE features=00 count=01 lba_low=00 lba_mid=00 "
                            "lba_high=00 device=A0 command=EC -> failed (not supported)\n"),
            std::string::npos)
      << traced.Err;
  EXPECT_NE(traced.Err.find(kNoDriveFound), std::string::npos) << traced.Err;
}

// Wine's disk is on no NVMe bus and refuses the protocol-specific query: no NVMe drive either.
TEST(WineSystemDrives, NoNvmeDriveIsListed) {
  if (!RunningUnderWine()) GTEST_SKIP() << "what the machine's disks answer is known under Wine only";
  const ToolRun show = RunOvixSmart({"-d", "nvme0", "show"});
  EXPECT_EQ(show.Status, 2);
  EXPECT_EQ(show.Out, "");
  EXPECT_EQ(show.Err, "ovixsmart: nvme0 out of range: no NVMe drive found\n");
}

}  // namespace
}  // namespace ovix::testing
