// selftest and selftest-status: start (or abort) a drive's self-test and follow it to its result.
#include <chrono>
#include <functional>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "Commands.h"
#include "DriveHealth.h"
#include "DriveSnapshot.h"
#include "FirmwareBugFixes.h"
#include "NvmeCommands.h"
#include "OvixSmartCore.h"
#include "OvixSmartHealth.h"
#include "InterruptWatch.h"
#include "ProgressDisplay.h"
#include "SelfTestFollow.h"

namespace ovix::cli {

namespace {

// Sends a self-test or an abort to the chosen drive and reports the status byte read afterwards,
// once or by polling. NVMe drives branch off first; the others go through ReadStatus, which splits
// the byte for both PrintStatus and ProgressOf. FollowSelfTest knows nothing of the kind of drive:
// it calls the reader it is handed until Running turns false. The exit status comes from the
// result code, while an unsupported test, a refused start or a stall is thrown as a CliError.
constexpr std::uint8_t kStatusInProgress = 15;

// The EXECUTE OFF-LINE IMMEDIATE sub-command that stops a running self-test.
constexpr auto kAbortSelfTest = static_cast<OvixSmartSelfTest>(0x7F);

// Supported is a pointer to a member of DriveSnapshot, so each table row names the capability flag
// to test on the drive's snapshot.
struct SelfTestKind {
  std::string_view Name;
  OvixSmartSelfTest Kind;
  bool DriveSnapshot::*Supported;  // null: sent to any drive, which refuses it if it must
};

// Short and extended share one capability flag. The null in the abort row is also how RunSelfTest
// recognises an abort, so a new test without a flag would be treated as one.
constexpr SelfTestKind kKinds[] = {
    {"short", stShort, &DriveSnapshot::SelfTestShortExtended},
    {"extended", stExtended, &DriveSnapshot::SelfTestShortExtended},
    {"conveyance", stConveyance, &DriveSnapshot::SelfTestConveyance},
    {"abort", kAbortSelfTest, nullptr},
};

const SelfTestKind& KindNamed(const std::string& name) {
  for (const SelfTestKind& kind : kKinds) {
    if (kind.Name == name) return kind;
  }
  throw CliError(kExitUsage, "unknown self-test '" + name + "'");
}

// The status text, and the code and remaining percentage behind it, from one read of the drive.
struct SelfTestReading {
  std::string Text;
  std::uint8_t Code = 0;
  std::uint32_t Remaining = 0;  // percent, in steps of ten
};

constexpr unsigned kPercentPerStep = 10;

// The high four bits of the status byte are the result code and the low four the tens of percent
// left: 0xF9 gives code 15 and 90% remaining. The low bits can reach 15, hence figures up to 150.
SelfTestReading ReadStatus(CommandContext& context, int drive) {
  const AtaDriveRead read = context.drives.ReadOrFail(drive);
  // Uses the corrected records, so the firmware fixes take effect before the byte is split.
  const std::uint8_t status = CorrectedRecordsOf(read.Reading).Data.SelfTestStatus;
  SelfTestReading reading;
  reading.Text = ovix::core::SelfTestStatusText(status);
  reading.Code = static_cast<std::uint8_t>(status >> 4);
  reading.Remaining = (status & 0x0Fu) * kPercentPerStep;
  return reading;
}

// A failed last self-test makes the drive's health bad, and the status says so as show's does.
int StatusOfSelfTest(std::uint8_t code) {
  return health::IsFailedSelfTestCode(code) ? kExitBad : kExitOk;
}

// %g drops needless zeros: 1 gives "1 second", 1.5 gives "1.5 seconds".
std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", seconds);
  return std::string(text) + (seconds == 1 ? " second" : " seconds");
}

SelfTestProgress ProgressOf(CommandContext& context, int drive) {
  const SelfTestReading reading = ReadStatus(context, drive);
  return {reading.Code == kStatusInProgress, reading.Remaining, reading.Text, StatusOfSelfTest(reading.Code)};
}

int FollowAtaSelfTest(CommandContext& context, int drive) {
  // The lambda holds references to this call's arguments, which is sound because FollowSelfTest
  // finishes with it before returning.
  return FollowSelfTest(context, "drive " + std::to_string(drive), [&] { return ProgressOf(context, drive); });
}

int PrintStatus(CommandContext& context, int drive) {
  const SelfTestReading reading = ReadStatus(context, drive);
  context.out << reading.Text << '\n';
  return StatusOfSelfTest(reading.Code);
}

}  // namespace

// Polls until the drive no longer reports a test in progress, then prints its status text. Gives
// up when the remaining percentage stands still for the stall timeout, and on Ctrl-C.
int FollowSelfTest(CommandContext& context, const std::string& driveName, const std::function<SelfTestProgress()>& read) {
  using Clock = std::chrono::steady_clock;
  const auto interval = std::chrono::duration<double>(context.options.IntervalSeconds);
  const auto stallLimit = std::chrono::duration<double>(context.options.StallTimeoutSeconds);
  InterruptWatch interrupt;
  ProgressDisplay progress(context.out, context.outIsTerminal);
  // Empty until the first reading, which therefore differs from it and starts the stall clock.
  std::optional<std::uint32_t> shownRemaining;
  Clock::time_point lastChange = Clock::now();
  SelfTestProgress reading;
  for (;;) {
    reading = read();
    // Tested before anything is shown, so a test that is already over prints its text without a
    // progress line.
    if (!reading.Running) break;
    const std::uint32_t remaining = reading.Remaining;
    progress.Show(remaining);
    if (remaining != shownRemaining) {
      shownRemaining = remaining;
      // Any change restarts the clock, a rise as well as a fall.
      lastChange = Clock::now();
    } else if (stallLimit.count() > 0 && Clock::now() - lastChange >= stallLimit) {
      progress.Finish();
      throw CliError(kExitNoDrive, "the self-test of " + driveName + " has stood at " + std::to_string(remaining) +
                                       "% remaining for " + Seconds(context.options.StallTimeoutSeconds) +
                                       " (--stall-timeout); stopped waiting, the test goes on inside the drive");
    }
    // A false return means the wait was interrupted; only the waiting ends, and no abort is sent
    // to the drive.
    if (!interrupt.Sleep(interval)) {
      // Ends the bar's line and flushes it before the note goes to the other stream, so the two
      // don't mix on a terminal.
      progress.Finish();
      context.out.flush();
      context.err << "ovixsmart: stopped waiting; the self-test goes on inside " << driveName
                  << " (selftest abort stops it)\n";
      return kExitInterrupted;
    }
  }
  progress.Finish();
  context.out << reading.Text << '\n';
  return reading.ExitStatus;
}

int RunSelfTest(CommandContext& context) {
  if (const std::optional<nvme::NvmeDrive> drive = ChosenNvmeDrive(context)) return RunSelfTestNvme(context, *drive);
  const SelfTestKind& kind = KindNamed(context.options.SelfTestKind);
  ToolDrives& drives = context.drives;
  const int drive = drives.ChooseDrive(drives.RequestedAta());
  // Reads the drive before sending anything, so an unsupported test is refused here without a
  // command.
  const DriveSnapshot snapshot = TakeSnapshot(drives, drives.ReadOrFail(drive));
  const bool abort = kind.Supported == nullptr;
  const std::string what = abort ? "the abort of its self-test" : "the " + std::string(kind.Name) + " self-test";
  // The abort check must come first, because applying a null member pointer is undefined.
  if (!abort && !(snapshot.*kind.Supported)) {
    throw CliError(kExitNoDrive, "drive " + std::to_string(drive) + " does not support " + what);
  }
  if (const std::optional<drives::ReadFailure> refused = drives.StartSelfTest(drive, kind.Kind)) {
    throw CliError(kExitNoDrive, drives.DescribeRefusal(drive, *refused, what));
  }
  if (abort) {
    context.out << "Aborted the self-test on drive " << drive << ".\n";
    // An abort prints the status once and ignores --wait.
    return PrintStatus(context, drive);
  }
  context.out << "Started " << what << " on drive " << drive << ".\n";
  if (context.options.Wait) return FollowAtaSelfTest(context, drive);
  return PrintStatus(context, drive);
}

int RunSelfTestStatus(CommandContext& context) {
  if (const std::optional<nvme::NvmeDrive> drive = ChosenNvmeDrive(context)) {
    return RunSelfTestStatusNvme(context, *drive);
  }
  const int drive = context.drives.ChooseDrive(context.drives.RequestedAta());
  if (context.options.Wait) return FollowAtaSelfTest(context, drive);
  return PrintStatus(context, drive);
}

}  // namespace ovix::cli
