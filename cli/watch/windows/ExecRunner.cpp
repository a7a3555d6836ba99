// The --exec program on Windows: not available yet, so watch refuses the option up front instead
// of failing at the first change.
#include "ExecRunner.h"

namespace ovix::cli {

namespace {

constexpr const char *kUnavailable = "--exec is not available on Windows: watch cannot run a program there yet";

}  // namespace

ExecOutcome ExecRunner::Run(const EnvironmentVariables &) const { return {ExecOutcome::NotStarted, kUnavailable}; }

std::string ExecUnavailableReason() { return kUnavailable; }

}  // namespace ovix::cli
