// The tool on NVMe logs: show --all's commands and sections, a log that fails or lies costing that
// log alone, and selftest / selftest-status on controllers with and without the device self-test.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "TestDrives.h"
#include "ToolRunner.h"

namespace ovix::testing {
namespace {

// Each test describes one controller as a JSON profile, runs the tool on it and checks what is
// sent, printed and returned. The text passed as extra is pasted after the health object, so it
// must begin with a comma; it gives the controller a self-test, log entries or commands that fail.
// RunOn puts the profile in a folder of its own and selects it as nvme0. With --trace,
// AdminCommands counts the commands in the error output, which shows what a form of show costs.
std::string Nvme(const std::string& extra) {
  return R"({"kind": "nvme", "model": "NV LOGS", "serial": "NV-L", "firmware": "F1", "health": {"power_on_hours": 100})" +
         extra + "}";
}

// The folder is a local that lives until the run has returned, so runs share no drives. The
// options go in front of the command given by the caller.
ToolRun RunOn(const std::string& profile, std::vector<std::string> arguments) {
  SimulatedDriveSet folder;
  folder.Add("0.json", profile);
  arguments.insert(arguments.begin(), {"--drives", folder.Path(), "-d", "nvme0"});
  return RunOvixSmart(arguments);
}

// The spaces around the word keep it from matching inside a longer one. Each search starts one
// character past the last hit, so no hit is counted twice and the loop ends.
std::size_t AdminCommands(const std::string& trace) {
  std::size_t count = 0;
  for (std::size_t at = trace.find(" admin "); at != std::string::npos; at = trace.find(" admin ", at + 1)) ++count;
  return count;
}

// Plain show reads what it always read; --all adds the error log, the self-test log where the
// controller keeps one, and the two thresholds.
TEST(NvmeLogsCommands, ShowAllSendsTheLogsCommandsAndPlainShowDoesNot) {
  struct Case {
    const char* name;
    std::string profile;
    std::size_t plain, all;
  };
  // The 2 are Identify Controller and the health log. --all adds the error log and two thresholds,
  // making 5, and the self-test log makes 6. In the last case 65 error entries of 64 bytes are
  // 4160 bytes, just over 4096, so that log takes a second command: 7.
  const Case kCases[] = {
      {"no self-test", Nvme(""), 2, 5},
      {"self-test", Nvme(R"(, "self_test": {})"), 2, 6},
      {"error log of two transfers", Nvme(R"(, "self_test": {}, "error_log_capacity": 65)"), 2, 7},
  };
  for (const Case& c : kCases) {
    const ToolRun plain = RunOn(c.profile, {"--trace", "show"});
    EXPECT_EQ(plain.Status, 0) << c.name << plain.Err;
    EXPECT_EQ(AdminCommands(plain.Err), c.plain) << c.name << plain.Err;
    EXPECT_EQ(plain.Out.find("Error information log"), std::string::npos) << c.name;
    const ToolRun all = RunOn(c.profile, {"--trace", "show", "--all"});
    EXPECT_EQ(all.Status, 0) << c.name << all.Err;
    EXPECT_EQ(AdminCommands(all.Err), c.all) << c.name << all.Err;
  }
}

TEST(NvmeLogsCommands, ALogNotReadIsSaidInOneLineAndTheRestStillShows) {
  // Two logs are missing for different reasons: the error log's command fails, and without
  // "self_test" the controller has no self-test log to ask for. Neither affects the verdict, so
  // the status stays 0.
  const ToolRun run = RunOn(Nvme(R"(, "fail": ["error_log"])"), {"show", "--all"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(run.Out.find("Error information log: failed (the controller did not answer Get Log Page Error "
                         "Information (status 0x0002: Invalid Field in Command))\n"),
            std::string::npos)
      << run.Out;
  // "Not kept" is a property of the controller, while "failed" above means that a command was sent
  // and refused.
  EXPECT_NE(run.Out.find("Self-test log: not kept (the controller has no device self-test, and keeps no self-test "
                         "log)\n"),
            std::string::npos)
      << run.Out;
  EXPECT_NE(run.Out.find("Temperature thresholds (composite): over 70 °C (343 K), under not set\n"), std::string::npos)
      << run.Out;
  EXPECT_NE(run.Out.find("Health: good\n"), std::string::npos);

  // In JSON a log that was not read has no key at all, so a reader cannot take it for an empty
  // log. The list of logs not read gives the reason for each.
  const auto json = nlohmann::json::parse(RunOn(Nvme(R"(, "fail": ["error_log"])"), {"show", "--all", "--json"}).Out);
  EXPECT_FALSE(json.contains("nvme_error_information_log"));
  EXPECT_FALSE(json.contains("nvme_self_test_log"));
  EXPECT_EQ(json["nvme_temperature_thresholds"]["over"]["kelvin"], 343);
  ASSERT_EQ(json["nvme_logs_not_read"].size(), 2u);
  EXPECT_EQ(json["nvme_logs_not_read"][0]["log"], "nvme_error_information_log");
  EXPECT_EQ(json["nvme_logs_not_read"][0]["state"], "failed");
  EXPECT_EQ(json["nvme_logs_not_read"][1]["log"], "nvme_self_test_log");
  EXPECT_EQ(json["nvme_logs_not_read"][1]["state"], "not kept");
  EXPECT_EQ(json["health"]["level"], "good");
}

TEST(NvmeLogsCommands, SelfTestJsonKeepsTheRunningTestAndTheValidFieldsOnly) {
  // The first entry carries a segment and an LBA; the second, with result 0, has neither.
  // Comparing the two shows that fields are written per entry.
  const std::string profile = Nvme(R"(, "self_test": {"reads": 3},
      "self_test_log": [{"code": 2, "result": 7, "segment": 2, "power_on_hours": 90, "lba": 4242},
                        {"code": 1, "result": 0, "power_on_hours": 80}])");
  const auto json = nlohmann::json::parse(RunOn(profile, {"show", "--all", "--json"}).Out);
  const auto& log = json["nvme_self_test_log"];
  // Operation 0 means that no test is running, so there is no completion percentage to report.
  EXPECT_EQ(log["current_self_test_operation"]["value"], 0);
  EXPECT_FALSE(log.contains("current_self_test_completion_percent"));
  ASSERT_EQ(log["table"].size(), 2u);
  EXPECT_EQ(log["table"][0]["self_test_code"]["string"], "Extended");
  EXPECT_EQ(log["table"][0]["self_test_result"]["value"], 7);
  EXPECT_EQ(log["table"][0]["segment"], 2);
  EXPECT_EQ(log["table"][0]["lba"]["value"], 4242);
  // The profile gives no namespace for this entry, so the key is left out instead of showing a
  // made-up 0.
  EXPECT_FALSE(log["table"][0].contains("nsid"));
  EXPECT_FALSE(log["table"][1].contains("lba"));
  EXPECT_FALSE(log["table"][1].contains("segment"));
}

TEST(NvmeLogsCommands, SelfTestCommandsOnNvme) {
  struct Case {
    const char* name;
    std::string profile;
    std::vector<std::string> arguments;
    int status;
    const char* out;
    const char* err;
  };
  // "reads" keeps the started test running while the log is read, hence 100% remaining. Without it
  // the test has ended by the first read, and result 7 then gives status 4 like a bad verdict; its
  // 100 hours come from the profile's health. Aborting when nothing runs is a success. A test the
  // controller or NVMe lacks, and a command it refuses, all give 2.
  const Case kCases[] = {
      {"started", Nvme(R"(, "self_test": {"reads": 2})"), {"selftest", "short"}, 0,
       "Started the short self-test on nvme0.\nIn progress: short self-test, 100% remaining\n", ""},
      {"ended at once", Nvme(R"(, "self_test": {"result": 7})"), {"selftest", "extended"}, 4,
       "Started the extended self-test on nvme0.\n"
       "FAILED: extended self-test, Completed with one or more failed segments (at 100 hours)\n",
       ""},
      {"abort with nothing running", Nvme(R"(, "self_test": {})"), {"selftest", "abort"}, 0,
       "Aborted the self-test on nvme0.\nNo self-test in the log\n", ""},
      {"no device self-test", Nvme(""), {"selftest", "short"}, 2, "",
       "ovixsmart: nvme0 does not support the short self-test (the controller has no device self-test)\n"},
      {"status without device self-test", Nvme(""), {"selftest-status"}, 2, "",
       "ovixsmart: nvme0 does not support the self-test (the controller has no device self-test)\n"},
      {"conveyance", Nvme(R"(, "self_test": {})"), {"selftest", "conveyance"}, 2, "",
       "ovixsmart: nvme0 does not support the conveyance self-test (NVMe has none)\n"},
      {"refused by the controller", Nvme(R"(, "self_test": {}, "fail": ["self_test"])"), {"selftest", "short"}, 2, "",
       "ovixsmart: nvme0: the controller did not answer Device Self-test (status 0x0002: Invalid Field in "
       "Command)\n"},
      {"log refused", Nvme(R"(, "self_test": {}, "fail": ["self_test_log"])"), {"selftest-status"}, 2, "",
       "ovixsmart: nvme0: self-test log failed: the controller did not answer Get Log Page Device Self-test "
       "(status 0x0002: Invalid Field in Command)\n"},
  };
  for (const Case& c : kCases) {
    const ToolRun run = RunOn(c.profile, c.arguments);
    EXPECT_EQ(run.Status, c.status) << c.name << "\n" << run.Err;
    // Both streams are compared whole: a refusal must print nothing on standard output, and a
    // started test nothing on standard error.
    EXPECT_EQ(run.Out, c.out) << c.name;
    EXPECT_EQ(run.Err, c.err) << c.name;
  }
}

}  // namespace
}  // namespace ovix::testing
