// Exit statuses of ovixsmart and the error that carries one out of a command, so that shell
// scripts, cron and monitoring systems can act on the result without parsing text.
#pragma once

#include <stdexcept>
#include <string>

namespace ovix::cli {

enum ExitCode : int {
  kExitOk = 0,
  kExitUsage = 1,
  kExitNoDrive = 2,
  kExitCaution = 3,
  kExitBad = 4,
  kExitFile = 5,
  kExitInterrupted = 130,  // Ctrl-C ended a wait, as a shell reports a process SIGINT ended
};

// The exit-status section of --help.
extern const char* const kExitCodeHelp;

// A failure the tool reports in one line on standard error, ending with the given status.
class CliError : public std::runtime_error {
 public:
  CliError(ExitCode code, const std::string& message) : std::runtime_error(message), code_(code) {}
  ExitCode Code() const { return code_; }

 private:
  ExitCode code_;
};

}  // namespace ovix::cli
