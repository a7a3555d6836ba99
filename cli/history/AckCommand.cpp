// ack -d N: records that the drive's caution is known; ack --clear undoes it. Both need the
// history store, where the acknowledgement and the counts it accepted are kept.
#include <ctime>
#include <filesystem>

#include "Acknowledgements.h"
#include "Commands.h"
#include "DriveText.h"
#include "HistoryAccess.h"
#include "HistoryCommands.h"
#include "HistoryReadings.h"
#include "NvmeCommands.h"

namespace ovix::cli {

namespace {

// Turns a drive's present caution into a stored acknowledgement, or removes one. The run insists
// that the history file exists, then either clears by serial alone, or reads the drive and lets
// the verdict decide. Only a caution whose reasons can all be acknowledged gets as far as opening
// the store, so a refused or needless ack writes nothing. The reading and the accepted failure
// counts are then stored together, for AcknowledgedAt to compare with later readings.
std::string Label(int number, const DriveSnapshot& snapshot) {
  return "drive " + std::to_string(number) + " (" + ForDisplay(snapshot.Model) + ", serial " +
         ForDisplay(snapshot.Serial) + ")";
}

}  // namespace

int RunAck(CommandContext& context) {
  const Options& options = context.options;
  // An acknowledgement lives in the store watch or record keep; ack makes none of its own.
  const std::string file = HistoryFileFor(options);
  std::error_code error;
  // The error_code form returns false instead of throwing, so a path that cannot be examined is
  // reported as having no store.
  if (!std::filesystem::exists(file, error)) {
    throw CliError(kExitFile, "ack needs a history store, and there is none at " + ForDisplayOsText(file) +
                                  " (watch and record keep one; or name it with --history)");
  }
  if (options.Clear) {
    // Clearing goes by serial and takes no health reading, so serial:TEXT works for a drive that
    // is no longer attached.
    const std::string serial = RequestedSerial(context);
    const std::unique_ptr<history::HistoryStore> store = OpenHistory(options, history::OpenMode::Write);
    const std::optional<history::StoredDrive> drive = store->FindDrive(serial);
    // A serial the store does not know ends as false here, and is reported like a drive without an
    // acknowledgement, still with kExitOk.
    const bool cleared = drive && store->ClearAcknowledgement(*drive);
    context.out << (cleared ? "acknowledgement cleared for serial " : "no acknowledgement to clear for serial ")
                << ForDisplay(serial) << '\n';
    return kExitOk;
  }
  if (options.NvmeDrive) throw CliError(kExitUsage, "ack is for ATA drives");
  ToolDrives& drives = context.drives;
  drives.RequireDrives();
  const int number = drives.ChooseDrive(drives.RequestedAta());
  const AtaDriveRead read = drives.ReadOrFail(number);
  const DriveSnapshot snapshot = TakeSnapshot(drives, read);
  const std::string label = Label(number, snapshot);
  if (snapshot.Serial.empty()) throw CliError(kExitNoDrive, label + " has no serial number to keep an acknowledgement by");
  if (snapshot.Health.Level == health::HealthLevel::Good) {
    context.out << label << " is good: nothing to acknowledge\n";
    return kExitOk;
  }
  if (snapshot.Health.Level == health::HealthLevel::Bad) {
    throw CliError(kExitBad, label + " is bad: " + ForDisplay(snapshot.Health.Reasons.front().Text) +
                                 "; a bad verdict is never acknowledged");
  }
  // One reason that is not covered refuses the whole acknowledgement, even when the others could
  // be accepted.
  for (const health::HealthReason& reason : snapshot.Health.Reasons) {
    if (!IsAcknowledgeable(reason.Rule)) {
      throw CliError(kExitCaution, label + ": " + ForDisplay(reason.Text) +
                                       " cannot be acknowledged (only failure counters and a past threshold can)");
    }
  }
  const auto now = static_cast<history::Seconds>(std::time(nullptr));
  const std::unique_ptr<history::HistoryStore> store = OpenHistory(options, history::OpenMode::Write);
  try {
    // The reading the acknowledgement is of goes into the store with it.
    store->WriteRound({AtaHistoryReading(drives.Entry(number), read.Reading, &snapshot, now)});
    // StoredDriveFor throws for a serial the store lacks, so the lookup comes after the write that
    // carries this drive's reading.
    const history::StoredDrive drive = StoredDriveFor(*store, snapshot.Serial);
    history::Acknowledgement ack;
    ack.Time = now;
    // Every failure counter that yields a count is kept, not just those that caused the caution,
    // so a counter now at 0 is accepted at 0.
    for (const auto& [id, count] : FailureCounts(snapshot)) ack.Counters[id] = count;
    store->Acknowledge(drive, ack);
  } catch (const history::HistoryError& error) {
    throw CliError(kExitFile, error.what());
  }
  context.out << label << " acknowledged on " << UtcText(now) << " UTC:\n";
  for (const health::HealthReason& reason : snapshot.Health.Reasons) context.out << "  " << ForDisplay(reason.Text) << '\n';
  context.out << "It reads as acknowledged until a failure counter grows.\n";
  return kExitOk;
}

}  // namespace ovix::cli
