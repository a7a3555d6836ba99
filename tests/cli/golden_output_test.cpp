// Each command on the bundled sample drives, compared byte for byte with its golden output, with
// the exit status that goes with it.
#include <gtest/gtest.h>

#include <regex>

#include "OvixSmartVersion.h"
#include "TestDrives.h"
#include "ToolRunner.h"

namespace ovix::testing {
namespace {

// Several rows may share one golden file when different command lines must print the same.
struct Case {
  const char* golden;
  std::vector<std::string> arguments;
  int status;
};

// Statuses 3 and 4 here are verdicts on a drive's health, not failures, so these rows still have
// complete output. The --warning-limit rows check that the option reaches the verdict: drive 1
// with limit 100 ends in 3.
const Case kCases[] = {
    {"list.txt", {"--sample", "list"}, 0},
    {"list.txt", {"list", "--sample"}, 0},  // global options also after the command
    {"list.json", {"--sample", "list", "--json"}, 0},
    {"show-0-healthy-253.txt", {"--sample", "-d", "0", "show"}, 0},
    {"show-0-healthy-253.txt", {"--sample", "show"}, 0},  // the first drive with a model
    {"show-2-failing.txt", {"--sample", "-d", "2", "show"}, 4},
    {"show-2-failing.json", {"--sample", "-d", "2", "show", "--json"}, 4},
    {"show-4-no-temperature.txt", {"--sample", "-d", "4", "show"}, 3},  // two reallocated sectors
    {"show-1-warning-limit-100.txt", {"--sample", "-d", "1", "--warning-limit", "100", "show"}, 3},
    {"show-2-warning-limit-0.json", {"--sample", "-d", "2", "--warning-limit", "0", "show", "--json"}, 4},
    {"show-nvme0-healthy.txt", {"--sample", "-d", "nvme0", "show"}, 0},
    {"show-nvme1-worn.txt", {"--sample", "-d", "nvme1", "show"}, 3},
    {"show-nvme1-worn.json", {"--sample", "-d", "nvme1", "show", "--json"}, 3},
    {"show-all-nvme1-worn.txt", {"--sample", "-d", "nvme1", "show", "--all"}, 3},
    {"show-all-nvme0-healthy.json", {"--sample", "-d", "nvme0", "show", "--all", "--json"}, 0},
    {"csv-1.txt", {"--sample", "-d", "1", "csv"}, 0},
    {"csv-2.txt", {"--sample", "-d", "2", "csv"}, 4},
    {"metrics.prom", {"--sample", "metrics"}, 0},
    {"selftest-status-3.txt", {"--sample", "-d", "3", "selftest-status"}, 0},
    {"selftest-status-2.txt", {"--sample", "-d", "2", "selftest-status"}, 4},
    {"selftest-short-wait-3.txt", {"--sample", "-d", "3", "selftest", "short", "--wait", "--interval", "1"}, 0},
    {"selftest-extended-3.txt", {"--sample", "-d", "3", "selftest", "extended"}, 0},
    {"selftest-status-nvme1.txt", {"--sample", "-d", "nvme1", "selftest-status"}, 4},
    {"selftest-short-wait-nvme0.txt", {"--sample", "-d", "nvme0", "selftest", "short", "--wait", "--interval", "1"}, 0},
};

// Standard error must stay empty even for rows with status 3 or 4, since a poor verdict belongs in
// the output and the status.
TEST(GoldenOutput, EveryCommandOnTheSampleDrives) {
  for (const Case& c : kCases) {
    std::string command;
    for (const std::string& argument : c.arguments) command += " " + argument;
    SCOPED_TRACE("ovixsmart" + command);
    const ToolRun run = RunOvixSmart(c.arguments);
    EXPECT_EQ(run.Status, c.status);
    EXPECT_EQ(run.Err, "");
    ExpectMatchesGolden(run.Out, c.golden);
  }
}

TEST(GoldenOutput, HelpListsEveryCommandAndExitStatus) {
  const ToolRun run = RunOvixSmart({"--help"});
  EXPECT_EQ(run.Status, 0);
  // The two spaces before the numbers tie these texts to the lines of the exit status table.
  for (const char* text : {"list", "show", "report", "csv", "selftest-status", "track", "metrics", "--sample",
                           "--drives", "--trace", "--warning-limit", "Exit status:", "  3  health: caution",
                           "  4  health: bad", "  5  a file"}) {
    EXPECT_NE(run.Out.find(text), std::string::npos) << text;
  }
}

// A command's help lists the options that go before the command too, and leaves the exit statuses
// to the main help.
TEST(GoldenOutput, CommandHelpShowsTheGlobalOptionsAndNotTheExitStatuses) {
  for (const char* command : {"list", "show", "report", "csv", "selftest", "selftest-status", "track", "watch",
                              "metrics"}) {
    SCOPED_TRACE(command);
    const ToolRun run = RunOvixSmart({command, "--help"});
    EXPECT_EQ(run.Status, 0);
    // The position is kept because the options are searched for from here on.
    const std::size_t global = run.Out.find("\nGlobal options (before or after the command):\n");
    // Must stop the test: with npos as the starting point, every search below would fail and hide
    // the real cause.
    ASSERT_NE(global, std::string::npos) << run.Out;
    for (const char* option : {"--sample", "--drives", "-d,--drive", "--warning-limit", "--trace"}) {
      // Starting at the heading keeps an option named earlier in the help, in the usage or a
      // description, from passing for one listed in this section.
      EXPECT_NE(run.Out.find(option, global), std::string::npos) << option;
    }
    EXPECT_EQ(run.Out.find("Exit status:"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("Exit statuses: ovixsmart --help, or man ovixsmart.\n"), std::string::npos);
  }
}

// What each command's help says of the global options holds: placed after the command (also after
// its own options and arguments) they do what they do before it.
TEST(GoldenOutput, GlobalOptionsAfterTheCommandDoTheSame) {
  // Kept as two parts so that the same words can be joined in either order.
  struct Case {
    std::vector<std::string> Command;  // the command with its own options and arguments
    std::vector<std::string> Global;
  };
  // Values that differ from a plain run: drive 1 instead of the first one, and a limit of 100. If
  // one were dropped after the command, the two outputs could differ.
  const std::vector<std::string> kSample = {"--sample", "-d", "1", "--warning-limit", "100", "--power-mode", "never"};
  const Case kCases[] = {
      {{"list", "--json"}, {"--sample", "--trace"}},
      {{"show", "--json"}, kSample},
      {{"show"}, {"--sample", "--drive", "nvme1"}},
      {{"report", "-o", "-"}, kSample},
      {{"csv"}, kSample},
      {{"selftest", "short"}, {"--sample", "-d", "3", "--trace"}},
      {{"selftest-status", "--interval", "2"}, {"--sample", "-d", "3"}},
      {{"metrics"}, {"--sample", "--warning-limit", "100"}},
      {{"track", "--state-dir", "{state}"}, kSample},
      {{"watch", "--once", "--state-dir", "{state}"}, {"--sample", "--warning-limit", "100"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Command.front());
    // Runs the row once in the order asked for and returns the result with its times masked, so
    // that two runs on either side of a minute still compare equal.
    const auto run = [&](bool globalFirst) {
      TempDir state;  // each run starts without remembered values
      // A copy, because the row is used for both runs and each needs its own folder in place of
      // "{state}".
      std::vector<std::string> command = c.Command;
      for (std::string& argument : command) {
        if (argument == "{state}") argument = state.Path();
      }
      // For {"csv"} and kSample, true gives "--sample -d 1 ... csv" and false gives "csv --sample
      // -d 1 ...".
      std::vector<std::string> arguments = globalFirst ? c.Global : command;
      const std::vector<std::string>& rest = globalFirst ? command : c.Global;
      arguments.insert(arguments.end(), rest.begin(), rest.end());
      ToolRun result = RunOvixSmart(arguments);
      // A report names the time it was made.
      result.Out = std::regex_replace(result.Out, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d(:\d\d)?)"), "<time>");
      return result;
    };
    const ToolRun before = run(true);
    const ToolRun after = run(false);
    // Status 1 is a refused command line. Without this check a row refused in both orders would
    // pass the comparisons below. Other statuses are allowed, as the drive's verdict may be
    // caution or bad.
    EXPECT_NE(before.Status, 1) << before.Err;
    EXPECT_EQ(after.Status, before.Status) << after.Err;
    EXPECT_EQ(after.Out, before.Out);
    // Compared too, because --trace or a warning may write there without changing the output.
    EXPECT_EQ(after.Err, before.Err);
  }
}

// The expected text is built from the version macro, so a new release needs no change here.
TEST(GoldenOutput, VersionComesFromTheProjectVersionInBothSpellings) {
  for (const char* flag : {"--version", "-V"}) {
    const ToolRun version = RunOvixSmart({flag});
    EXPECT_EQ(version.Status, 0) << flag;
    EXPECT_EQ(version.Out, std::string("ovixsmart ") + OVIXSMART_VERSION + "\n") << flag;
    EXPECT_EQ(version.Err, "") << flag;
  }
}

}  // namespace
}  // namespace ovix::testing
