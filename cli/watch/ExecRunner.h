// Runs the --exec program for a transition: started directly (no shell) in a
// process group (POSIX) or job (Windows) of its own, with the drive's data only
// in OVIXSMART_* environment variables, and stopped with everything it started
// when it overruns its time.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ovix::cli {

using EnvironmentVariables = std::vector<std::pair<std::string, std::string>>;

struct ExecOutcome {
  enum Kind { Succeeded, Failed, TimedOut, NotStarted, Abandoned };
  Kind Result = NotStarted;
  std::string Detail;  // "exited with status 3", "killed by signal 9", "No such
                       // file or directory", "ended by exception 0xC0000005"
};

class ExecRunner {
 public:
  // `stopRequested` is polled while the program runs; when it turns true the
  // program's group is killed and the run counts as abandoned.
  ExecRunner(std::string program, std::chrono::milliseconds timeout, std::function<bool()> stopRequested);

  // argv is the program's path alone; the environment is ours without any
  // OVIXSMART_* variable, plus `variables`. Standard input is the null device;
  // standard output goes to our standard error.
  ExecOutcome Run(const EnvironmentVariables &variables) const;

  const std::string &Program() const { return program_; }
  std::chrono::milliseconds Timeout() const { return timeout_; }

 private:
  std::string program_;
  std::chrono::milliseconds timeout_;
  std::function<bool()> stopRequested_;
};

// "failed: exited with status 3", "ran longer than 10 s and was stopped", ...
std::string DescribeOutcome(const ExecOutcome &outcome, std::chrono::milliseconds timeout);

}  // namespace ovix::cli
