// The program's start without a display: its arguments are checked first (a wrong command line
// exits 1, drives that cannot be used 2), then the missing display is reported (exit 2), instead
// of the toolkit aborting the program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct StartCase {
  const char* Arguments;
  int ExitStatus;
  const char* Says;
  bool SaysNoDisplay;
};

const StartCase kStartCases[] = {
    {"--sample", 2, "no display found", true},
    {"", 2, "no display found", true},
    {"--drives /nonexistent-ovix-folder", 2, "/nonexistent-ovix-folder", false},
    {"--bogus", 1, "unknown argument: --bogus", false},
    {"--select x --sample", 1, "not a drive number: x", false},
    {"--sample --drives /tmp", 1, "given once, not both", false},
    {"--url", 1, "needs a value", false},
    {"--help", 0, "Usage: ovixsmart-demo", false},
};

struct Outcome {
  int ExitStatus = -1;
  std::string Output;
};

// Runs the demo with no display in its environment, standard error joined to the output.
Outcome RunWithoutDisplay(const std::string& arguments) {
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + std::string(OVIX_DEMO_PROGRAM) +
                              " " + arguments + " 2>&1";
  Outcome outcome;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return outcome;
  char buffer[4096];
  std::size_t read = 0;
  while ((read = fread(buffer, 1, sizeof buffer, pipe)) > 0) outcome.Output.append(buffer, read);
  const int status = pclose(pipe);
  outcome.ExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return outcome;
}

class DemoStartupTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(DemoStartupTest, ChecksArgumentsThenReportsTheMissingDisplay) {
  const StartCase& c = GetParam();
  const Outcome outcome = RunWithoutDisplay(c.Arguments);
  EXPECT_EQ(outcome.ExitStatus, c.ExitStatus) << outcome.Output;
  EXPECT_NE(outcome.Output.find(c.Says), std::string::npos) << outcome.Output;
  EXPECT_EQ(outcome.Output.find("no display found") != std::string::npos, c.SaysNoDisplay) << outcome.Output;
}

INSTANTIATE_TEST_SUITE_P(Cases, DemoStartupTest, ::testing::ValuesIn(kStartCases));

}  // namespace
