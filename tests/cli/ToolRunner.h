// Runs the built ovixsmart program as a subprocess and captures what it prints and its status.
#pragma once

#include <string>
#include <vector>

namespace ovix::testing {

struct ToolRun {
  int Status = -1;  // exit status; 128 + signal number when it was killed
  std::string Out;
  std::string Err;
};

enum class StandardOutput { Pipe, Terminal };

// `arguments` exclude the program name; an empty `workingDirectory` keeps the test's own.
ToolRun RunOvixSmart(const std::vector<std::string>& arguments, const std::string& workingDirectory = "",
                     StandardOutput output = StandardOutput::Pipe);

#ifndef _WIN32  // signals and process groups as POSIX systems have them
// Sends the tool SIGINT, as Ctrl-C does, once its standard output contains `marker`.
ToolRun RunOvixSmartInterrupted(const std::vector<std::string>& arguments, const std::string& marker,
                                StandardOutput output = StandardOutput::Pipe);

// The tool running in the background, standard output and error into files, for tests that
// signal it (watch).
class BackgroundTool {
 public:
  BackgroundTool(const std::vector<std::string>& arguments, const std::string& outputFolder);
  ~BackgroundTool();  // kills it when it still runs
  BackgroundTool(const BackgroundTool&) = delete;
  BackgroundTool& operator=(const BackgroundTool&) = delete;

  int Pid() const { return pid_; }
  void Signal(int signal) const;
  // Waits up to `seconds` for standard error to hold `text`; false when it never did.
  bool WaitForError(const std::string& text, double seconds) const;
  std::string Err() const;
  // Exit status (128 + signal when killed), or -1 when it has not ended within `seconds`.
  int Wait(double seconds);

 private:
  int pid_ = -1;
  int status_ = -1;
  std::string errFile_;
};
#endif

// The tool's arguments with `--drivedb` of the tests' own small database in front, so that what the
// tool prints does not depend on the machine's drivedb.h (unless the test names one itself).
std::vector<std::string> WithTestDriveDatabase(const std::vector<std::string>& arguments);

// tests/cli/golden/<name>
std::string GoldenPath(const std::string& name);
// Compares with a golden file byte for byte, once the test database's path (which differs between
// machines) is replaced by "<test drivedb>". With OVIX_UPDATE_GOLDEN=1 in the environment the
// file is written instead and the test fails, so that an update is never silent.
void ExpectMatchesGolden(const std::string& actual, const std::string& name);

}  // namespace ovix::testing
