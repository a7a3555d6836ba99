// selftest and selftest-status: start a drive's self-test and follow it to its result.
#include <chrono>
#include <string_view>
#include <thread>

#include "Commands.h"
#include "ProgressDisplay.h"

namespace ovix::cli {

namespace {

constexpr std::uint8_t kStatusInProgress = 15;
constexpr std::uint8_t kStatusUnreadable = 16;

struct SelfTestKind {
  std::string_view Name;
  OvixSmartSelfTest Kind;
  bool (OvixSmart::*Supported)() const;
};

constexpr SelfTestKind kKinds[] = {
    {"short", stShort, &OvixSmart::GetSelftestSupportShortExtended},
    {"extended", stExtended, &OvixSmart::GetSelftestSupportShortExtended},
    {"conveyance", stConveyance, &OvixSmart::GetSelftestSupportConveyance},
};

const SelfTestKind& KindNamed(const std::string& name) {
  for (const SelfTestKind& kind : kKinds) {
    if (kind.Name == name) return kind;
  }
  throw CliError(kExitUsage, "unknown self-test '" + name + "'");
}

std::uint8_t ReadStatus(CommandContext& context, std::uint32_t& remaining) {
  const std::uint8_t code = context.session.Smart().GetSmartSelftestStatus(&remaining);
  if (code == kStatusUnreadable) throw CliError(kExitNoDrive, context.session.DescribeReadFailure());
  context.trace.Flush();
  return code;
}

// Polls until the drive no longer reports a test in progress, then prints its status text.
int FollowSelfTest(CommandContext& context) {
  ProgressDisplay progress(context.out, context.outIsTerminal);
  const auto interval = std::chrono::duration<double>(context.options.IntervalSeconds);
  for (;;) {
    std::uint32_t remaining = 0;
    if (ReadStatus(context, remaining) != kStatusInProgress) break;
    progress.Show(remaining);
    if (interval.count() > 0) std::this_thread::sleep_for(interval);
  }
  progress.Finish();
  context.out << context.session.Smart().GetSmartSelftestStatus() << '\n';
  return kExitOk;
}

}  // namespace

int RunSelfTest(CommandContext& context) {
  const SelfTestKind& kind = KindNamed(context.options.SelfTestKind);
  DriveSession& session = context.session;
  const int drive = session.SelectDrive(context.options.Drive);
  session.Evaluate();
  OvixSmart& smart = session.Smart();
  const std::string what = "the " + std::string(kind.Name) + " self-test";
  if (!(smart.*kind.Supported)()) {
    throw CliError(kExitNoDrive, "drive " + std::to_string(drive) + " does not support " + what);
  }
  if (!smart.SelfTest(kind.Kind)) {
    throw CliError(kExitNoDrive, session.DescribeRefusal(what));
  }
  context.out << "Started " << what << " on drive " << drive << ".\n";
  if (context.options.Wait) return FollowSelfTest(context);
  context.out << smart.GetSmartSelftestStatus() << '\n';
  return kExitOk;
}

int RunSelfTestStatus(CommandContext& context) {
  context.session.SelectDrive(context.options.Drive);
  if (context.options.Wait) return FollowSelfTest(context);
  std::uint32_t remaining = 0;
  ReadStatus(context, remaining);
  context.out << context.session.Smart().GetSmartSelftestStatus() << '\n';
  return kExitOk;
}

}  // namespace ovix::cli
