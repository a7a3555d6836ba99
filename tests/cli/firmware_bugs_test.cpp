// The drive database's firmware-bug flags that change what the tool reads: samsung and samsung2
// (the error count byte-swapped) and samsung3 (a finished self-test shown as running with 0% left),
// applied to what show, selftest-status, watch and the verdict read, and not to the report.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "FirmwareBugFixes.h"
#include "TestDrives.h"
#include "ToolDriveDatabase.h"
#include "ToolRunner.h"
#include "WatchHarness.h"

namespace ovix::testing {
namespace {

using cli::CorrectForFirmwareBugs;
using cli::FirmwareBugsFrom;

TEST(FirmwareBugs, CorrectTheErrorCountAndTheSelfTestStatus) {
  struct Case {
    std::vector<std::string> Flags;
    std::uint16_t ErrorCount, CorrectedErrorCount;
    std::uint8_t SelfTestStatus, CorrectedSelfTestStatus;
  };
  const Case cases[] = {
      {{}, 0x0500, 0x0500, 0xF0, 0xF0},
      {{"xerrorlba", "nologdir"}, 0x0500, 0x0500, 0xF0, 0xF0},
      {{"samsung2"}, 0x0500, 0x0005, 0xF0, 0xF0},
      {{"samsung2"}, 0x1234, 0x3412, 0x00, 0x00},
      {{"samsung"}, 0x0500, 0x0005, 0xF0, 0xF0},
      {{"samsung", "samsung2"}, 0x0500, 0x0005, 0x00, 0x00},  // one swap, not two
      {{"samsung3"}, 0x0500, 0x0500, 0xF0, 0x00},
      {{"samsung3"}, 0x0500, 0x0500, 0xF3, 0xF3},  // still running, 30% left
      {{"samsung3"}, 0x0500, 0x0500, 0x40, 0x40},  // a failure stays one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Flags));
    cli::SmartRecords records;
    records.Log.DeviceErrorCount = c.ErrorCount;
    records.Data.SelfTestStatus = c.SelfTestStatus;
    CorrectForFirmwareBugs(records, FirmwareBugsFrom(c.Flags));
    EXPECT_EQ(records.Log.DeviceErrorCount, c.CorrectedErrorCount);
    EXPECT_EQ(records.Data.SelfTestStatus, c.CorrectedSelfTestStatus);
  }
}

// Invented drives of tests/fixtures/drivedb/test-drivedb.h: Q11 samsung2, Q12 samsung3,
// Q13 samsung, Q7 none; each with 0x0500 logged errors and a self-test status of F0h.
std::string Profile(const std::string& model) {
  return R"({"model": ")" + model + R"(", "serial": "S", "firmware": "1.0", "self_test_status": 240,
    "offline_capability": 123, "error_log_capability": 1,
    "error_log": {"version": 1, "error_count": 1280, "entries": []}})";
}

class FirmwareBugsTool : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileBytes(dir_.File("0.json"), Profile("QUILLON Q11 A"));
    WriteFileBytes(dir_.File("1.json"), Profile("QUILLON Q12 A"));
    WriteFileBytes(dir_.File("2.json"), Profile("QUILLON Q13 A"));
    WriteFileBytes(dir_.File("3.json"), Profile("QUILLON Q7000"));
  }
  nlohmann::json Show(const char* drive) const {
    const ToolRun run = RunOvixSmart({"--drives", dir_.Path(), "-d", drive, "show", "--json"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    return nlohmann::json::parse(run.Out);
  }
  TempDir dir_;
};

TEST_F(FirmwareBugsTool, ShowReadsTheErrorCountAndTheSelfTestAsTheDriveMeansThem) {
  struct Case {
    const char* Drive;
    int ErrorCount;
    int SelfTestStatus;
  };
  const Case cases[] = {{"0", 5, 240}, {"1", 1280, 0}, {"2", 5, 240}, {"3", 1280, 240}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Drive);
    const nlohmann::json drive = Show(c.Drive);
    EXPECT_EQ(drive["error_count"], c.ErrorCount);
    EXPECT_EQ(drive["self_test_status"], c.SelfTestStatus);
  }
  const ToolRun text = RunOvixSmart({"--drives", dir_.Path(), "-d", "0", "show"});
  EXPECT_NE(text.Out.find("Error count:    5\n"), std::string::npos) << text.Out;
}

TEST_F(FirmwareBugsTool, SelfTestStatusAndItsWaitSeeTheFinishedTest) {
  const ToolRun status = RunOvixSmart({"--drives", dir_.Path(), "-d", "1", "selftest-status"});
  EXPECT_EQ(status.Status, 0) << status.Err;
  EXPECT_EQ(status.Out, "OK: No error or never run\n");
  // Without the flag the drive's word stands: a test in progress.
  const ToolRun unflagged = RunOvixSmart({"--drives", dir_.Path(), "-d", "3", "selftest-status"});
  EXPECT_EQ(unflagged.Out, "In Progress: 0\n");
  // --wait would poll the unflagged drive until the stall timeout; the flagged one is done at once.
  const ToolRun wait = RunOvixSmart(
      {"--drives", dir_.Path(), "-d", "1", "selftest-status", "--wait", "--interval", "1", "--stall-timeout", "30"});
  EXPECT_EQ(wait.Status, 0) << wait.Err;
  EXPECT_EQ(wait.Out, "OK: No error or never run\n");
  const ToolRun stalled = RunOvixSmart(
      {"--drives", dir_.Path(), "-d", "3", "selftest-status", "--wait", "--interval", "1", "--stall-timeout", "1"});
  EXPECT_EQ(stalled.Status, 2);
  EXPECT_NE(stalled.Err.find("stood at 0% remaining"), std::string::npos) << stalled.Err;
}

TEST_F(FirmwareBugsTool, TheReportShowsTheSectorsAsTheDriveSentThem) {
  const ToolRun report = RunOvixSmart({"--drives", dir_.Path(), "-d", "0", "report", "-o", "-"});
  EXPECT_EQ(report.Status, 0) << report.Err;
  EXPECT_NE(report.Out.find("ATA Error Count: 1280 "), std::string::npos);
}

// watch starts no scheduled self-test while one runs; a finished one shown as running (F0h) does
// not hold it back on a drive whose entry says samsung3.
TEST(FirmwareBugsWatch, AFinishedSelfTestShownRunningDoesNotHoldBackTheSchedule) {
  cli::ChooseDriveDatabase(FixturePath("drivedb/test-drivedb.h"));
  const cli::UtcCalendar utc;
  const cli::EpochSeconds start = utc.FromCivil({2026, 12, 14, 1, 50, 0, 0});
  cli::WatchSettings settings;
  settings.IntervalSeconds = 1800;
  settings.SelfTests = {cli::ParseSelfTestSchedule("short@daily/02:00")};
  struct Case {
    const char* Model;
    bool Starts;
  };
  const Case cases[] = {{"QUILLON Q12 A", true}, {"QUILLON Q7000", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Model);
    WatchHarness watch(start, settings);
    TestDrive drive;
    drive.Model = c.Model;
    drive.SelfTestStatus = 0xF0;
    watch.Put("0.json", drive);
    watch.Start();
    watch.RunUntil(start + 3600);  // rounds at 01:50 and 02:20
    bool started = false;
    std::vector<std::string> log = watch.TakeLog();
    for (const std::string& line : log) started = started || line.find("started the scheduled short") != std::string::npos;
    EXPECT_EQ(started, c.Starts) << ::testing::PrintToString(log);
  }
  cli::ChooseDriveDatabase(std::nullopt);
}

}  // namespace
}  // namespace ovix::testing
