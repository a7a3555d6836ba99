// selftest and selftest-status on an NVMe drive: the device self-test, started or aborted where
// Identify says the controller has it, and followed through the self-test log.
#include <string>

#include "NvmeAdminCommands.h"
#include "NvmeCommands.h"
#include "NvmeLogs.h"
#include "SelfTestFollow.h"

namespace ovix::cli {

namespace {

// Looks up the NVMe code for the test's name, checks through Identify that the controller has the
// self-test, sends the command and then reports from the self-test log. ProgressOf turns one read
// of that log into a SelfTestProgress, which PrintStatus prints once and FollowOrPrint passes to
// FollowSelfTest under --wait. Refusals and failed reads leave as CliError.
struct NvmeTestKind {
  std::string_view Name;
  std::uint8_t Code;  // 0: no such test on NVMe
};

// conveyance is listed with code 0 so that it gets its own refusal in RunSelfTestNvme instead of
// "unknown self-test".
constexpr NvmeTestKind kNvmeKinds[] = {
    {"short", platform::kNvmeSelfTestShort},
    {"extended", platform::kNvmeSelfTestExtended},
    {"conveyance", 0},
    {"abort", platform::kNvmeSelfTestAbort},
};

constexpr std::uint32_t kAllPercent = 100;

// The reference points into the constant table, so it stays valid after the call.
const NvmeTestKind& KindNamed(const std::string& name) {
  for (const NvmeTestKind& kind : kNvmeKinds) {
    if (kind.Name == name) return kind;
  }
  throw CliError(kExitUsage, "unknown self-test '" + name + "'");
}

nvme::NvmeCapabilities CapabilitiesOf(CommandContext& context, const nvme::NvmeDrive& drive) {
  const nvme::NvmeIdentifyRead read = nvme::ReadNvmeIdentify(context.drives.Set(), drive.Index);
  if (!read.Identity) throw CliError(kExitNoDrive, drive.Name + ": " + read.Failure);
  return read.Capabilities;
}

// Lower case because the name stands in mid-sentence. The cast to unsigned char is needed since
// std::tolower is undefined for negative char values.
std::string TestName(std::uint8_t code) {
  std::string name(nvme::SelfTestCodeName(code));
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

SelfTestProgress ProgressOf(CommandContext& context, const nvme::NvmeDrive& drive) {
  const nvme::NvmeLogRead<nvme::NvmeSelfTestLog> read = nvme::ReadNvmeSelfTestLog(context.drives.Set(), drive.Index);
  if (!read.Value) throw CliError(kExitNoDrive, drive.Name + ": self-test log " + std::string(nvme::NvmeLogStateName(read.State)) + ": " + read.Reason);
  const nvme::NvmeSelfTestLog& log = *read.Value;
  SelfTestProgress progress;
  // A running test is looked at before the results, which would otherwise report an older test as
  // the current state.
  if (log.CurrentOperation != 0) {
    progress.Running = true;
    // The log counts what is done, while progress counts what is left: 30 done gives 70 remaining.
    progress.Remaining = kAllPercent - log.CurrentCompletion;
    progress.Text = "In progress: " + TestName(log.CurrentOperation) + " self-test, " +
                    std::to_string(progress.Remaining) + "% remaining";
    return progress;
  }
  // Must come before front(), which needs a result. ExitStatus keeps its default here.
  if (log.Results.empty()) {
    progress.Text = "No self-test in the log";
    return progress;
  }
  // The results are newest first, so the front one is the latest test; its failure alone sets the
  // exit status, whatever older results say.
  const nvme::NvmeSelfTestResult& last = log.Results.front();
  progress.Text = std::string(last.Failed() ? "FAILED" : "OK") + ": " + TestName(last.Code) + " self-test, " +
                  std::string(nvme::SelfTestResultText(last.Result)) + " (at " + std::to_string(last.PowerOnHours) +
                  " hours)";
  progress.ExitStatus = last.Failed() ? kExitBad : kExitOk;
  return progress;
}

int PrintStatus(CommandContext& context, const nvme::NvmeDrive& drive) {
  const SelfTestProgress progress = ProgressOf(context, drive);
  context.out << progress.Text << '\n';
  return progress.ExitStatus;
}

int FollowOrPrint(CommandContext& context, const nvme::NvmeDrive& drive) {
  if (!context.options.Wait) return PrintStatus(context, drive);
  // Each call of the lambda reads the log from the drive again, so the progress is current.
  return FollowSelfTest(context, drive.Name, [&] { return ProgressOf(context, drive); });
}

// `what` is a phrase that completes "does not support ...", such as "the short self-test".
void RequireSelfTest(const nvme::NvmeCapabilities& capabilities, const nvme::NvmeDrive& drive, const std::string& what) {
  if (!capabilities.DeviceSelfTest) {
    throw CliError(kExitNoDrive, drive.Name + " does not support " + what + " (the controller has no device self-test)");
  }
}

}  // namespace

int RunSelfTestNvme(CommandContext& context, const nvme::NvmeDrive& drive) {
  const NvmeTestKind& kind = KindNamed(context.options.SelfTestKind);
  const bool abort = kind.Code == platform::kNvmeSelfTestAbort;
  const std::string what = abort ? "the abort of its self-test" : "the " + std::string(kind.Name) + " self-test";
  // Checked before Identify, so a test that NVMe lacks is refused without a command to the drive.
  if (kind.Code == 0) throw CliError(kExitNoDrive, drive.Name + " does not support " + what + " (NVMe has none)");
  const nvme::NvmeCapabilities capabilities = CapabilitiesOf(context, drive);
  RequireSelfTest(capabilities, drive, what);
  const nvme::NvmeSelfTestStart sent = nvme::SendNvmeSelfTest(context.drives.Set(), drive.Index, capabilities, kind.Code);
  if (sent.Outcome != nvme::NvmeSelfTestOutcome::Sent) throw CliError(kExitNoDrive, drive.Name + ": " + sent.Reason);
  // An abort prints the status once and ignores --wait, as no test is left to follow.
  if (abort) {
    context.out << "Aborted the self-test on " << drive.Name << ".\n";
    return PrintStatus(context, drive);
  }
  context.out << "Started " << what << " on " << drive.Name << ".\n";
  return FollowOrPrint(context, drive);
}

int RunSelfTestStatusNvme(CommandContext& context, const nvme::NvmeDrive& drive) {
  // Without this check a controller that lacks the self-test would fail later, at the log read,
  // with a less direct message.
  RequireSelfTest(CapabilitiesOf(context, drive), drive, "the self-test");
  return FollowOrPrint(context, drive);
}

}  // namespace ovix::cli
