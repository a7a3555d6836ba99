// The --exec runner's portable half: its settings and how an outcome is told.
// Starting the program is the platform's (ExecRunnerPosix.cpp,
// windows/ExecRunner.cpp).
#include "ExecRunner.h"

namespace ovix::cli {

ExecRunner::ExecRunner(std::string program, std::chrono::milliseconds timeout, std::function<bool()> stopRequested)
    : program_(std::move(program)), timeout_(timeout), stopRequested_(std::move(stopRequested)) {}

std::string DescribeOutcome(const ExecOutcome &outcome, std::chrono::milliseconds timeout) {
  switch (outcome.Result) {
    case ExecOutcome::Succeeded:
      return "succeeded";
    case ExecOutcome::Failed:
      return "failed: " + outcome.Detail;
    case ExecOutcome::TimedOut: {
      const auto ms = timeout.count();
      const std::string limit = ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
      return "ran longer than " + limit + " and was stopped";
    }
    case ExecOutcome::NotStarted:
      return "could not be started: " + outcome.Detail;
    case ExecOutcome::Abandoned:
      return "was stopped because watch is ending";
  }
  return "";
}

}  // namespace ovix::cli
