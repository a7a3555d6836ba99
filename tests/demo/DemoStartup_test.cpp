// The program's start without a display: its arguments are checked first (a wrong command line
// exits 1, drives that cannot be used 2), then the missing display is reported (exit 2), instead
// of the toolkit aborting the program. A display that is named but does not answer (an X display
// number nothing listens on, a Wayland socket that is not there) is reported the same way.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "TestDrives.h"

namespace {

struct StartCase {
  const char* Name;
  const char* Environment;  // assignments for env; {x-display} is a display number no server has
  const char* Arguments;
  int ExitStatus;
  const char* Says;  // {x-display} as above
  bool SaysNoDisplay;
};

const StartCase kStartCases[] = {
    {"SampleWithoutDisplay", "", "--sample", 2, "no display found", true},
    {"NoArgumentsWithoutDisplay", "", "", 2, "no display found", true},
    {"MissingDriveFolder", "", "--drives /nonexistent-ovix-folder", 2, "/nonexistent-ovix-folder", false},
    {"UnknownArgument", "", "--bogus", 1, "unknown argument: --bogus", false},
    {"BadDriveNumber", "", "--select x --sample", 1, "not a drive number: x", false},
    {"TwoDriveSources", "", "--sample --drives /tmp", 1, "given once, not both", false},
    {"MissingValue", "", "--url", 1, "needs a value", false},
    {"Help", "", "--help", 0, "Usage: ovixsmart-demo", false},
    {"XDisplayNobodyServes", "DISPLAY={x-display}", "--sample", 2,
     "no display found: the window needs a graphical session (cannot connect to DISPLAY={x-display})",
     true},
    {"XPlatformOnADisplayNobodyServes", "DISPLAY={x-display} QT_QPA_PLATFORM=xcb", "--sample", 2,
     "(cannot connect to DISPLAY={x-display})", true},
    {"MissingWaylandSocket", "WAYLAND_DISPLAY=ovix-no-such-socket XDG_RUNTIME_DIR={runtime-dir}", "--sample", 2,
     "(cannot connect to WAYLAND_DISPLAY=ovix-no-such-socket)", true},
    {"HelpOnADisplayNobodyServes", "DISPLAY={x-display}", "--help", 0, "Usage: ovixsmart-demo", false},
    {"WaylandPlatformOnAMissingSocket",
     "WAYLAND_DISPLAY=ovix-no-such-socket XDG_RUNTIME_DIR={runtime-dir} QT_QPA_PLATFORM=wayland", "--sample", 2,
     "(cannot connect to WAYLAND_DISPLAY=ovix-no-such-socket)", true},
};

// The command line a case runs, for the test's listed name (instead of the case's raw bytes).
void PrintTo(const StartCase& c, std::ostream* os) {
  *os << c.Environment << (*c.Environment != '\0' ? " " : "") << "ovixsmart-demo " << c.Arguments;
}

struct Outcome {
  int ExitStatus = -1;
  std::string Output;
};

bool Exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

// ":N" for an X display number without a server: neither its lock file nor its socket exists.
std::string UnservedXDisplay() {
  for (int number = 4711;; ++number) {
    const std::string n = std::to_string(number);
    if (!Exists("/tmp/.X" + n + "-lock") && !Exists("/tmp/.X11-unix/X" + n)) return ":" + n;
  }
}

std::string Expand(std::string text, const std::string& xDisplay, const std::string& runtimeDir) {
  for (const auto& [key, value] : {std::pair<std::string, std::string>{"{x-display}", xDisplay},
                                   std::pair<std::string, std::string>{"{runtime-dir}", runtimeDir}}) {
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key)) text.replace(at, key.size(), value);
  }
  return text;
}

// Runs the demo with no display in its environment but the one `environment` names, standard
// error joined to the output.
Outcome RunWithout(const std::string& environment, const std::string& arguments) {
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + environment + " " +
                              std::string(OVIX_DEMO_PROGRAM) + " " + arguments + " 2>&1";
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
  const ovix::testing::TempDir runtimeDir;  // an empty session folder: no Wayland socket in it
  const std::string xDisplay = UnservedXDisplay();
  const Outcome outcome =
      RunWithout(Expand(c.Environment, xDisplay, runtimeDir.Path()), Expand(c.Arguments, xDisplay, runtimeDir.Path()));
  EXPECT_EQ(outcome.ExitStatus, c.ExitStatus) << outcome.Output;
  EXPECT_NE(outcome.Output.find(Expand(c.Says, xDisplay, runtimeDir.Path())), std::string::npos) << outcome.Output;
  EXPECT_EQ(outcome.Output.find("no display found") != std::string::npos, c.SaysNoDisplay) << outcome.Output;
}

INSTANTIATE_TEST_SUITE_P(Cases, DemoStartupTest, ::testing::ValuesIn(kStartCases),
                         [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.Name); });

}  // namespace
